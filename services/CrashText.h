#pragma once

#include <cstddef>
#include <cstdint>

/** A fixed-size text buffer for building a crash report inside a signal
    handler: it never allocates, never locks and calls no library function
    that is unsafe there. Text beyond the capacity is dropped. */
class CrashText
{
public:
    static constexpr size_t capacity = 65536;

    void clear() noexcept                 { length = 0; }
    const char* data() const noexcept     { return buffer; }
    size_t size() const noexcept          { return length; }

    /** The text as a C string (the last character gives way when full). */
    const char* terminated() noexcept
    {
        if (length == capacity)
            --length;
        buffer[length] = 0;
        return buffer;
    }

    CrashText& append (const char* text) noexcept;
    CrashText& append (const char* text, size_t count) noexcept;
    CrashText& appendDecimal (long long value) noexcept;
    /** Lower-case hex digits without a prefix or leading zeros. */
    CrashText& appendHex (std::uint64_t value) noexcept;
    /** A number of at least two digits, with a leading zero below 10. */
    CrashText& appendTwoDigits (int value) noexcept;

private:
    char buffer[capacity] {};
    size_t length = 0;
};
