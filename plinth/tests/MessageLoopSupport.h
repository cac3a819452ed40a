#pragma once

#include "tests/MessageLoop.h"

namespace plinth::test
{
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;
} // namespace plinth::test
