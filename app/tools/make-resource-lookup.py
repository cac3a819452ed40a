#!/usr/bin/env python3
"""Writes a compiled-in resource set and its lookup by name.

The lookup hashes the name (h = 31 * h + code point over the name's code points, 32 bits with
wrap-around), finds the hash in a tree of signed comparisons written out here, and returns the
resource's bytes and size. Names are not stored, so two names of one hash would be one resource:
such a set is refused (exit code 1) and the build stops.

Resources are files compiled in here (--file, bytes kept verbatim with a 0 after them that the size
leaves out) or blobs another library compiles in already (--blob NAMESPACE:HEADER:FILE, reached
through that library's own symbols for the file). A resource's name is its file's name, or its path
under --root with --separator between the folders. With --names-array SYMBOL the code also holds
the names themselves, in the order given, as the array SYMBOL (UTF-8, constant) and its length
SYMBOLCount, both in the function's namespace (a declaration header declares them).

Usage: make-resource-lookup.py --output-dir DIR --base NAME --namespace NS --function NAME
       --data-namespace NS [--declaration HEADER]... [--root DIR --separator SEP]
       [--names-array SYMBOL] [--file FILE]... [--blob NS:HEADER:FILE]...
Writes DIR/NAME.cpp (bytes and lookup), DIR/NAME.h (the compiled-in files' symbols) and
DIR/NAME.names (the names, one a line, in UTF-8).
"""

import argparse
import os
import re
import sys


def name_hash(name):
    """The lookup's hash as a signed 32-bit number."""
    h = 0
    for character in name:
        h = (31 * h + ord(character)) & 0xFFFFFFFF
    return h - (1 << 32) if h >= (1 << 31) else h


def symbol_of(file_name):
    """The identifier a file's bytes go by: the name with every other character than a letter or a
    digit made "_" (the form the framework's binary data uses)."""
    symbol = re.sub(r"[^A-Za-z0-9]", "_", file_name)
    return "_" + symbol if symbol[0].isdigit() else symbol


def hash_literal(value):
    return "(-2147483647 - 1)" if value == -(1 << 31) else str(value)


def string_literal(name):
    """A C++ string literal of the name's UTF-8 bytes: printable ASCII as it is, the rest (and the
    backslash and quote) escaped, bytes outside ASCII as three-digit octal escapes."""
    out = []
    for byte in name.encode("utf-8"):
        character = chr(byte)
        if character in "\\\"":
            out.append("\\" + character)
        elif 32 <= byte < 127 and character != "?":
            out.append(character)
        else:
            out.append("\\%03o" % byte)
    return '"' + "".join(out) + '"'


def write_tree(entries, indent, out):
    """A decision tree over entries sorted by hash: halves by a signed comparison down to one entry,
    which answers for an equal hash."""
    pad = "    " * indent
    if len(entries) == 1:
        value, data, size = entries[0]
        out.append("%sif (h == %s)\n%s{\n%s    size = %s;\n%s    return %s;\n%s}\n%sreturn nullptr;\n"
                   % (pad, hash_literal(value), pad, pad, size, pad, data, pad, pad))
        return
    middle = len(entries) // 2
    out.append("%sif (h < %s)\n%s{\n" % (pad, hash_literal(entries[middle][0]), pad))
    write_tree(entries[:middle], indent + 1, out)
    out.append("%s}\n" % pad)
    write_tree(entries[middle:], indent, out)


def main():
    parser = argparse.ArgumentParser(description="Writes a compiled-in resource set and its lookup by name.")
    parser.add_argument("--output-dir", required=True)
    parser.add_argument("--base", required=True)
    parser.add_argument("--namespace", required=True)
    parser.add_argument("--function", required=True)
    parser.add_argument("--data-namespace", required=True)
    parser.add_argument("--declaration", action="append", default=[], help="a header declaring the function")
    parser.add_argument("--root")
    parser.add_argument("--separator", default="/")
    parser.add_argument("--names-array", help="also write the names, in order, as this array")
    parser.add_argument("--file", action="append", default=[])
    parser.add_argument("--blob", action="append", default=[])
    arguments = parser.parse_args()

    resources = []  # (name, data expression, size expression)
    own = []  # (symbol, bytes)
    headers = []
    for path in arguments.file:
        if arguments.root:
            name = os.path.relpath(path, arguments.root).replace(os.sep, arguments.separator)
        else:
            name = os.path.basename(path)
        with open(path, "rb") as source:
            data = source.read()
        symbol = symbol_of(name)
        own.append((symbol, data))
        qualified = "%s::%s" % (arguments.data_namespace, symbol)
        resources.append((name, qualified, qualified + "Size"))
    for blob in arguments.blob:
        namespace, header, path = blob.split(":", 2)
        if header not in headers:
            headers.append(header)
        name = os.path.basename(path)
        qualified = "%s::%s" % (namespace, symbol_of(name))
        resources.append((name, qualified, qualified + "Size"))

    by_hash = {}
    symbols = {}
    for name, data, _ in resources:
        value = name_hash(name)
        if value in by_hash:
            other = by_hash[value]
            if other == name:
                sys.stderr.write("error: two resources are named \"%s\"\n" % name)
            else:
                sys.stderr.write("error: resources \"%s\" and \"%s\" have the same hash %d\n" % (other, name, value))
            return 1
        by_hash[value] = name
        if data in symbols:
            sys.stderr.write("error: \"%s\" and \"%s\" would share the symbol %s\n" % (symbols[data], name, data))
            return 1
        symbols[data] = name

    base = os.path.join(arguments.output_dir, arguments.base)
    os.makedirs(arguments.output_dir, exist_ok=True)
    header_name = arguments.base + ".h"

    declarations = ["// Made by app/tools/make-resource-lookup.py.\n#pragma once\n\nnamespace %s\n{\n"
                    % arguments.data_namespace]
    for symbol, data in own:
        declarations.append("extern const char* const %s;\nconstexpr int %sSize = %d;\n" % (symbol, symbol, len(data)))
    declarations.append("} // namespace %s\n" % arguments.data_namespace)

    code = ["// Made by app/tools/make-resource-lookup.py.\n#include \"%s\"\n" % header_name]
    code += ["#include \"%s\"\n" % header for header in arguments.declaration]
    code.append("\n")
    code += ["#include <%s>\n" % header for header in headers]
    code.append("\n#include <juce_core/juce_core.h>\n\n#include <cstdint>\n\nnamespace %s\n{\nnamespace\n{\n"
                % arguments.data_namespace)
    for index, (symbol, data) in enumerate(own):
        code.append("const unsigned char resourceBytes%d[] = {" % index)
        for start in range(0, len(data), 24):
            code.append("\n    " + ",".join(str(byte) for byte in data[start:start + 24]) + ",")
        code.append("\n    0 };\n")
    code.append("} // namespace\n\n")
    for index, (symbol, data) in enumerate(own):
        code.append("const char* const %s = reinterpret_cast<const char*>(resourceBytes%d);\n" % (symbol, index))
    code.append("} // namespace %s\n\nnamespace %s\n{\n" % (arguments.data_namespace, arguments.namespace))
    if arguments.names_array:
        code.append("const char* const %s[] = {" % arguments.names_array)
        code += ["\n    %s," % string_literal(name) for name, _, _ in resources]
        if not resources:
            code.append("\n    nullptr,")
        code.append("\n};\nconst int %sCount = %d;\n\n" % (arguments.names_array, len(resources)))
    code.append("const char* %s(const juce::String& name, int& size)\n{\n" % arguments.function)
    code.append("    // 32-bit wrap-around in unsigned arithmetic; the tree compares the signed value.\n")
    code.append("    uint32_t hash = 0;\n    for (auto c = name.getCharPointer(); !c.isEmpty(); ++c)\n")
    code.append("        hash = 31u * hash + static_cast<uint32_t>(*c);\n")
    code.append("    const auto h = static_cast<int32_t>(hash);\n    size = 0;\n")
    entries = sorted((name_hash(name), data, size) for name, data, size in resources)
    if entries:
        write_tree(entries, 1, code)
    else:
        code.append("    juce::ignoreUnused(h);\n    return nullptr;\n")
    code.append("}\n} // namespace %s\n" % arguments.namespace)

    outputs = {base + ".h": "".join(declarations), base + ".cpp": "".join(code),
               base + ".names": "".join(name + "\n" for name, _, _ in resources)}
    for path, text in outputs.items():
        # Rewritten only when changed, so that an unchanged set compiles nothing again.
        try:
            with open(path, encoding="utf-8", newline="") as existing:
                if existing.read() == text:
                    continue
        except OSError:
            pass
        with open(path, "w", encoding="utf-8", newline="") as out:
            out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
