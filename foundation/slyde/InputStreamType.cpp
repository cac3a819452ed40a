/*
 * Gives access to the input stream type object through typeInstance.
 */
#include "foundation/slyde/InputStreamType.h"

namespace slyde
{
const InputStreamType& InputStreamType::getInstance() { return typeInstance<InputStreamType>(); }
} // namespace slyde
