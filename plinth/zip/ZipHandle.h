#pragma once

#include "foundation/core/FailureLog.h"

#include <juce_core/juce_core.h>
#include <zip.h>

#include <cerrno>

namespace plinth::zip_detail
{
/** libzip's text for an error record ("Wrong password provided", "Write error: No space left on
    device", ...). */
inline juce::String textOf(zip_error_t* error) { return juce::String::fromUTF8(zip_error_strerror(error)); }

/** libzip's text for an error code, as zip_open reports them. */
inline juce::String textOfCode(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const auto text = textOf(&error);
    zip_error_fini(&error);
    return text;
}

/** Whether the error was the operating system's "no space left on the device". */
inline bool isNoSpace(const zip_error_t* error)
{
    return zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) == ENOSPC;
}

/** Closes an archive handle (writing a writer's archive) and empties it; fails when there was
    none or closing failed, with libzip's reason. A failed zip_close leaves the handle open: it is
    discarded, leaving the file as it was. */
inline juce::Result closeOrDiscard(zip*& archive, const juce::File& file, bool writing)
{
    if (archive == nullptr)
        return juce::Result::fail("No archive is open");
    zip* a = archive;
    archive = nullptr;
    if (zip_close(a) == 0)
        return juce::Result::ok();
    zip_error_t* error = zip_get_error(a);
    const auto reason = isNoSpace(error) ? "No space left on the disk writing " + file.getFullPathName()
                                         : (writing ? "Cannot write " : "Cannot close ") + file.getFullPathName() + ": "
                                               + textOf(error);
    zip_discard(a);
    return juce::Result::fail(reason);
}

/** closeOrDiscard, logging a failure under context when an archive was open (closing none again
    is the caller's mistake, answered but not logged). */
inline juce::Result closeAndLog(zip*& archive, const juce::File& file, bool writing, const juce::String& context)
{
    const bool wasOpen = archive != nullptr;
    const auto result = closeOrDiscard(archive, file, writing);
    if (wasOpen)
        core::logFailure(context, result);
    return result;
}
} // namespace plinth::zip_detail
