#pragma once

// Script expressions evaluated in a running program's skin, through its script debugger (the
// program started with TARVELION_SKIN_DEBUGGER=1 listens on 127.0.0.1:9222).

#include "tests/XTools.h"

#include <string>

namespace tarvelion::test
{
/** What the skin's script context gives for the expression, asked by a python3 client of the
    debugger; the reply's value as JSON, empty when none came. */
inline std::string evaluateInSkin(const std::string& expression)
{
    const std::string client = R"(python3 -c '
import json, socket, sys
s = socket.create_connection(("127.0.0.1", 9222), timeout=90)
request = {"id": 1, "method": "Runtime.evaluate", "params": {"expression": sys.argv[1]}}
s.sendall((json.dumps(request) + "\n").encode())
for line in s.makefile("r", encoding="utf-8"):
    message = json.loads(line)
    if message.get("id") == 1:
        print(json.dumps(message["result"]["result"].get("value")))
        break
' )";
    return runAndRead(client + shellQuoted(expression) + " 2>&1");
}
} // namespace tarvelion::test
