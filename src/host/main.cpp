#include "host/cli.hpp"

int main(int argc, char** argv) { return host::RunCli(argc, argv); }
