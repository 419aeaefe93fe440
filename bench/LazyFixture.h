#pragma once

#include <memory>

/** A benchmark fixture made on first use, once main has initialised JUCE,
    and destroyed by reset() before JUCE shuts down. */
template <typename Fixture>
class LazyFixture
{
public:
    Fixture& get()
    {
        if (made == nullptr)
            made = std::make_unique<Fixture>();
        return *made;
    }

    void reset() { made.reset(); }

private:
    std::unique_ptr<Fixture> made;
};
