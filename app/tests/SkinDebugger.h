#pragma once

// Script expressions evaluated in a running program's skin, through its script debugger (the
// program started with TARVELION_SKIN_DEBUGGER=1 listens on 127.0.0.1:9222).

#include "tests/XTools.h"

#include <juce_core/juce_core.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include <sys/socket.h>

namespace tarvelion::test
{
namespace skin_debugger_detail
{
/** A number as Python's repr writes a float: the shortest digits that read back the same, fixed
    from 1e-4 up to 1e16 (with ".0" when whole), in exponent form beyond. */
inline std::string pythonFloat(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string text(buffer, written.ptr);
    const auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    const int exponent = std::stoi(text.substr(e + 1));
    std::string sign;
    if (!mantissa.empty() && mantissa[0] == '-')
    {
        sign = "-";
        mantissa.erase(0, 1);
    }
    std::string digits;
    for (const char c : mantissa)
        if (c != '.')
            digits += c;
    const int point = exponent + 1; // digits read as 0.DIGITS x 10^point
    const int count = static_cast<int>(digits.size());
    if (point > -4 && point <= 16)
    {
        if (point <= 0)
            return sign + "0." + std::string(static_cast<size_t>(-point), '0') + digits;
        if (point >= count)
            return sign + digits + std::string(static_cast<size_t>(point - count), '0') + ".0";
        return sign + digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
    }
    char power[16];
    std::snprintf(power, sizeof power, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return sign + digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "") + power;
}

/** A string as Python's json.dumps writes it: ASCII only, the rest as \uXXXX (surrogate pairs
    beyond the first plane). */
inline std::string pythonString(const juce::String& text)
{
    std::string out = "\"";
    const auto escape = [&out](unsigned unit) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "\\u%04x", unit);
        out += hex;
    };
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = static_cast<unsigned>(p.getAndAdvance());
        switch (c)
        {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c >= 0x20 && c < 0x7f)
                    out += static_cast<char>(c);
                else if (c > 0xffff)
                {
                    escape(0xd800 + ((c - 0x10000) >> 10));
                    escape(0xdc00 + ((c - 0x10000) & 0x3ff));
                }
                else
                    escape(c);
        }
    }
    return out + "\"";
}

/** A value as Python's json.dumps writes it (", " and ": " between items). */
inline std::string pythonJson(const juce::var& value)
{
    if (value.isVoid() || value.isUndefined())
        return "null";
    if (value.isBool())
        return static_cast<bool>(value) ? "true" : "false";
    if (value.isInt() || value.isInt64())
        return std::to_string(static_cast<juce::int64>(value));
    if (value.isDouble())
        return pythonFloat(static_cast<double>(value));
    if (value.isString())
        return pythonString(value.toString());
    if (const auto* items = value.getArray())
    {
        std::string out = "[";
        for (const auto& item : *items)
            out += (out.size() > 1 ? ", " : "") + pythonJson(item);
        return out + "]";
    }
    if (auto* object = value.getDynamicObject())
    {
        std::string out = "{";
        for (const auto& property : object->getProperties())
            out += (out.size() > 1 ? ", " : "") + pythonString(property.name.toString()) + ": "
                   + pythonJson(property.value);
        return out + "}";
    }
    return "null";
}
/** A reply read off the debugger's socket: its line, and that line parsed. */
struct Reply
{
    std::string line;
    juce::var message;
};

/** One exchange on a new connection: the reply to message id 1, or nothing. refused is set
    when the debugger closed the connection before it sent a byte (it takes one client at a time,
    and closes a second one straight away). The client ends its side first and waits for the
    debugger's end, so that the debugger has let this client go before the next one connects. */
inline std::optional<Reply> exchange(const std::string& message, int timeoutMs, bool& refused)
{
    refused = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto left = [&] {
        return static_cast<int>(std::max<juce::int64>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                   .count()));
    };
    juce::StreamingSocket socket;
    if (!socket.connect("127.0.0.1", 9222, timeoutMs))
        return std::nullopt;
    if (socket.write(message.data(), static_cast<int>(message.size())) != static_cast<int>(message.size()))
        return std::nullopt;
    std::string pending;
    std::optional<Reply> reply;
    bool receivedAny = false;
    char buffer[65536];
    while (!reply && left() > 0)
    {
        if (socket.waitUntilReady(true, left()) != 1)
            break;
        const int got = socket.read(buffer, static_cast<int>(sizeof buffer), false);
        if (got <= 0)
        {
            refused = !receivedAny;
            break;
        }
        receivedAny = true;
        pending.append(buffer, static_cast<size_t>(got));
        for (size_t end; !reply && (end = pending.find('\n')) != std::string::npos;)
        {
            auto line = pending.substr(0, end);
            pending.erase(0, end + 1);
            auto message = juce::JSON::parse(juce::String::fromUTF8(line.c_str()));
            if (static_cast<int>(message.getProperty("id", 0)) == 1)
                reply = Reply { std::move(line), std::move(message) };
        }
    }
    if (reply)
    {
        ::shutdown(socket.getRawSocketHandle(), SHUT_WR);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until)
        {
            const int ready = socket.waitUntilReady(true, 100);
            if (ready < 0 || (ready == 1 && socket.read(buffer, static_cast<int>(sizeof buffer), false) <= 0))
                break;
        }
    }
    return reply;
}
} // namespace skin_debugger_detail

/** What the skin's script context gives for the expression: the reply's value as JSON, as Python's
    json.dumps writes it, and a line end; empty when no reply came within 90 s, and the reply itself
    when it held no value. Asked over the debugger's socket, line by line, as a client does. */
inline std::string evaluateInSkin(const std::string& expression)
{
    auto* request = new juce::DynamicObject();
    request->setProperty("id", 1);
    request->setProperty("method", "Runtime.evaluate");
    auto* params = new juce::DynamicObject();
    params->setProperty("expression", juce::String::fromUTF8(expression.c_str()));
    request->setProperty("params", juce::var(params));
    const auto message = (juce::JSON::toString(juce::var(request), true) + "\n").toStdString();
    std::optional<skin_debugger_detail::Reply> reply;
    // A connection the debugger let go unread (another client held it) is made again, for 2 s.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        bool refused = false;
        reply = skin_debugger_detail::exchange(message, 90000, refused);
        if (reply || !refused)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!reply)
        return {};
    const auto result = reply->message.getProperty("result", {}).getProperty("result", {});
    if (!result.isObject())
        return "no value in the reply: " + reply->line + "\n";
    return skin_debugger_detail::pythonJson(result.getProperty("value", {})) + "\n";
}
} // namespace tarvelion::test
