#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace wavelot::test
{
/** Makes the program's application object inside a test. The framework
    asserts that one is made only by the start-up of a program built as an
    application (its instance factory set); the factory is set while the
    object is made and put back at once, so nothing else in the test process
    takes it for a standalone program. */
template <typename Application>
std::unique_ptr<Application> makeApplicationObject()
{
    auto& factory = juce::JUCEApplicationBase::createInstance;
    const auto previous = factory;
    factory = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    auto app = std::make_unique<Application>();
    factory = previous;
    return app;
}
} // namespace wavelot::test
