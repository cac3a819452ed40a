#include "foundation/core/Assert.h"

#include <cstdlib>
#include <unistd.h>

namespace core
{
namespace
{
// Appends text to the line, cut at the line's end (the last byte stays for the newline).
void append(char* line, size_t size, size_t& used, const char* text) noexcept
{
    for (; *text != '\0' && used + 1 < size; ++text)
        line[used++] = *text;
}
} // namespace

void reportBrokenInvariant(const char* condition, const char* file, int line) noexcept
{
    // Built on the stack and written with one write call: stdio would take the stream's lock.
    char text[512];
    size_t used = 0;
    char number[16];
    size_t digits = 0;
    unsigned value = line < 0 ? 0u : static_cast<unsigned>(line);
    do
    {
        number[digits++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && digits < sizeof(number) - 1);
    char reversed[16];
    for (size_t i = 0; i < digits; ++i)
        reversed[i] = number[digits - 1 - i];
    reversed[digits] = '\0';

    append(text, sizeof(text), used, "Broken invariant: ");
    append(text, sizeof(text), used, condition != nullptr ? condition : "?");
    append(text, sizeof(text), used, " (");
    append(text, sizeof(text), used, file != nullptr ? file : "?");
    append(text, sizeof(text), used, ":");
    append(text, sizeof(text), used, reversed);
    append(text, sizeof(text), used, ")");
    text[used++] = '\n';
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text, used);
#ifndef NDEBUG
    std::abort();
#endif
}
} // namespace core
