/*
 * Appends text and numbers to a fixed buffer, cutting off whatever no longer fits. The number
 * methods collect digits last to first in a small local array, then append them in reverse through
 * the counted append, which checks the capacity.
 */
#include "services/CrashText.h"

CrashText& CrashText::append (const char* text, size_t count) noexcept
{
    for (size_t i = 0; i < count && length < capacity; ++i)
        buffer[length++] = text[i];
    return *this;
}

CrashText& CrashText::append (const char* text) noexcept
{
    if (text != nullptr)
        while (*text != 0 && length < capacity)
            buffer[length++] = *text++;
    return *this;
}

CrashText& CrashText::appendDecimal (long long value) noexcept
{
    char digits[24];
    int n = 0;
    // Work on the negative side so the smallest value does not overflow.
    const bool negative = value < 0;
    // For -42 the remainders are -2 and -4, giving '2' then '4'; the sign goes out first, then the
    // digits backwards.
    long long v = negative ? value : -value;
    do
    {
        digits[n++] = (char) ('0' - (v % 10));
        v /= 10;
    } while (v != 0);

    if (negative)
        append ("-", 1);
    while (n > 0)
        append (&digits[--n], 1);
    return *this;
}

CrashText& CrashText::appendHex (std::uint64_t value) noexcept
{
    // Sixteen digits hold any 64-bit value, at four bits each.
    char digits[16];
    int n = 0;
    do
    {
        digits[n++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value != 0);

    while (n > 0)
        append (&digits[--n], 1);
    return *this;
}

CrashText& CrashText::appendTwoDigits (int value) noexcept
{
    if (value >= 0 && value < 10)
        append ("0", 1);
    return appendDecimal (value);
}
