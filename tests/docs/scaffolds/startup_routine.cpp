// A start-up routine with the application context, as the Launcher has.
#include "engine/application.hpp"
#include "framework/context.hpp"
#include "framework/localization/locale.hpp"
#include "framework/localization/localization.hpp"
#include "framework/localization/xml_localization_data_provider.hpp"
#include "framework/routine.hpp"

framework::Routine DocsBlock(framework::Context& context) {
// BLOCK
}
