#pragma once
#include "host/commands.hpp"
