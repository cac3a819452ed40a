#pragma once

#include <zip.h>

namespace plinth::zip_detail
{
/** Closes an archive handle (writing a writer's archive) and empties it; false when there was none
    or closing failed. A failed zip_close leaves the handle open: it is discarded, leaving the file
    as it was. */
inline bool closeOrDiscard(zip*& archive)
{
    if (archive == nullptr)
        return false;
    zip* a = archive;
    archive = nullptr;
    if (zip_close(a) == 0)
        return true;
    zip_discard(a);
    return false;
}
} // namespace plinth::zip_detail
