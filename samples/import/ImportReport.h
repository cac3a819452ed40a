#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace tarvelion_engine
{
/** The refused files one import reports, shared by every copy of its context (ImportContext::
    report): an import of several chosen paths runs a job each, and each job hands its refused
    files to this list when it ends (showImportReport). The list is shown in one report once no
    copy is left that could add to it: at once when the copy handing in its files is the last,
    else when the last copy lets go. What was shown is not shown again. Any thread. */
struct ImportReportList
{
    ImportReportList() = default;
    /** Shows what is still unshown. */
    ~ImportReportList();

    /** Adds the report's lines of the refused files, each path once, in the order given. */
    void add(const juce::StringArray& paths, const juce::StringArray& lines);
    /** The lines not shown yet, counted as shown from now on. */
    juce::StringArray takeUnshown();

private:
    std::mutex lock;
    juce::StringArray paths, lines;
    int shown = 0;

    JUCE_DECLARE_NON_COPYABLE(ImportReportList)
};

/** Shows the lines (a refused file and its reason each) in one warning window that does not
    block, on the message thread: the list scrolls in a box of bounded height above the OK button.
    Nothing when there are none or there is no message thread. Any thread. */
void showImportReportLines(const juce::StringArray& lines);
} // namespace tarvelion_engine
