/*
 * Checks two small services: a container that keeps one shared object per type, and a log factory
 * whose level governs the loggers it has handed out.
 */
#include <gtest/gtest.h>

#include "framework/context.hpp"
#include "framework/log_factory.hpp"

using namespace framework;

TEST(ServiceContainer, RegisterTwiceFailsAndResolveGivesNoneWhenAbsent) {
    ServiceContainer c;
    struct A {};
    struct B {};
    auto a = std::make_shared<A>();
    c.Register(a);
    EXPECT_EQ(c.Resolve<A>(), a);
    EXPECT_EQ(c.Resolve<B>(), nullptr);
    // A second object of the same type is refused, not swapped in; the type has to be unregistered
    // first.
    EXPECT_THROW(c.Register(std::make_shared<A>()), engine::InvalidOperationException);
    // The type is spelled out because it cannot be deduced from nullptr.
    EXPECT_THROW(c.Register<A>(nullptr), engine::ArgumentNullException);
    EXPECT_TRUE(c.Unregister<A>());
    EXPECT_EQ(c.Resolve<A>(), nullptr);
}

TEST(LogFactory, LevelTestsFollowTheFactoryLevel) {
    auto f = std::make_shared<LogFactory>();
    auto log = f->GetLogger("X");
    EXPECT_EQ(log, f->GetLogger("X"));
    struct Case {
        LogLevel level;
        bool debug, info, warn, error, fatal;
    } cases[] = {
        {LogLevel::All, true, true, true, true, true},    {LogLevel::Debug, true, true, true, true, true},
        {LogLevel::Info, false, true, true, true, true},  {LogLevel::Warn, false, false, true, true, true},
        {LogLevel::Error, false, false, false, true, true}, {LogLevel::Fatal, false, false, false, false, true},
        {LogLevel::Off, false, false, false, false, false},
    };
    for (auto& c : cases) {
        // The logger was fetched before the loop and is not fetched again, so it must follow the
        // factory's current level. Each level is a threshold: Warn lets warn, error and fatal
        // through.
        f->SetLevel(c.level);
        EXPECT_EQ(log->IsDebugEnabled(), c.debug) << static_cast<int>(c.level);
        EXPECT_EQ(log->IsInfoEnabled(), c.info) << static_cast<int>(c.level);
        EXPECT_EQ(log->IsWarnEnabled(), c.warn) << static_cast<int>(c.level);
        EXPECT_EQ(log->IsErrorEnabled(), c.error) << static_cast<int>(c.level);
        EXPECT_EQ(log->IsFatalEnabled(), c.fatal) << static_cast<int>(c.level);
    }
}
