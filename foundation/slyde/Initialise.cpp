#include "foundation/slyde/Initialise.h"

#include "foundation/slyde/Style.h"

namespace slyde
{
void initialise()
{
    // Installs the built-in default style unless the program set one before this call.
    Style::getDefault();
}
} // namespace slyde
