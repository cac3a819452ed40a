#pragma once

namespace settings
{
/** Writes a list editor's rows back into its value; the list models call it after every edit. */
class FilterUpdater
{
public:
    virtual ~FilterUpdater() = default;
    virtual void updateFilter() = 0;
};
} // namespace settings
