// The development aids: the Test component and the Readme asset.
#include "dev_aids/readme.hpp"
#include "dev_aids/test.hpp"
#include "lua/class_builder.hpp"

using Script::Readme;
using Script::Test;

// CacheCount and RoutinesDone are published with a getter alone, so scripts can read them but not
// assign them.
FERLOW_LUA_CLASS(Test, "Test") {
    c.Base<engine::Behaviour>();
    c.Constructor<>();
    c.Property<&Test::CacheCount>("CacheCount");
    c.Property<&Test::RoutinesDone>("RoutinesDone");
}

FERLOW_LUA_CLASS(Readme, "Readme") {
    c.Base<engine::Object>();
    c.Constructor<>();
    // The Readme values are bound as data members, with no accessor in between. The entries of
    // sections are Readme.Section objects, which is why that nested class is published below.
    c.Field<&Readme::icon>("icon");
    c.Field<&Readme::title>("title");
    c.Field<&Readme::sections>("sections");
    c.Field<&Readme::loadedLayout>("loadedLayout");
}

FERLOW_LUA_CLASS(Readme::Section, "Readme.Section") {
    c.Constructor<>();
    c.Field<&Readme::Section::heading>("heading");
    c.Field<&Readme::Section::text>("text");
    c.Field<&Readme::Section::linkText>("linkText");
    c.Field<&Readme::Section::url>("url");
}
