#include "foundation/crash/Dumper.h"

namespace crash
{
Dumper& Dumper::getInstance(const char*)
{
    static Dumper dumper;
    return dumper;
}
} // namespace crash
