#include "samples/import/ImportReport.h"

#include "samples/ImportContext.h"
#include "samples/import/ImportJobs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace tarvelion_engine
{
namespace
{
/** The warning of the files an import could not take: the list, one file a line with its reason,
    in a box of bounded height that scrolls, above the OK button, so that a
    long list never pushes the button off the screen or under the text. */
class ImportReportWindow final : public juce::AlertWindow
{
public:
    explicit ImportReportWindow(const juce::StringArray& lines)
        : juce::AlertWindow(juce::translate("Import error:"), juce::translate("These files could not be imported:"),
                            juce::MessageBoxIconType::WarningIcon)
    {
        const auto font = getLookAndFeel().getAlertWindowMessageFont();
        list.setMultiLine(true, false);
        list.setReadOnly(true);
        list.setCaretVisible(false);
        list.setScrollbarsShown(true);
        list.setFont(font);
        list.setText(lines.joinIntoString("\n"), false);

        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        const auto screen = display != nullptr ? display->userArea : juce::Rectangle<int>(0, 0, 1024, 768);
        int widest = 0;
        for (const auto& line : lines)
            widest = juce::jmax(widest, juce::roundToInt(font.getStringWidthFloat(line)));
        // Half the screen's width at most (the window takes 0.7 of it, and the box 0.8 of the window).
        const int scrollBar = getLookAndFeel().getDefaultScrollbarWidth();
        const int sides = list.getLeftIndent() * 2 + list.getBorder().getLeftAndRight() + scrollBar;
        const int width = juce::jlimit(300, juce::jmax(300, screen.getWidth() / 2), widest + sides);
        const int lineHeight = juce::roundToInt(font.getHeight());
        const int allLines = lines.size() * lineHeight + list.getTopIndent() * 2 + list.getBorder().getTopAndBottom()
                             + (widest + sides > width ? scrollBar : 0);
        const int height = juce::jmin(allLines, juce::jlimit(lineHeight * 3, 320, screen.getHeight() / 3));
        list.setSize(width, height);
        addCustomComponent(&list);
        addButton(juce::translate("OK"), 1, juce::KeyPress(juce::KeyPress::returnKey),
                  juce::KeyPress(juce::KeyPress::escapeKey));
        // What a screen reader reads: the whole list, as the message held it before.
        setDescription(getName() + ". " + juce::translate("These files could not be imported:") + "\n"
                       + lines.joinIntoString("\n"));
    }

private:
    juce::TextEditor list;
};

} // namespace

ImportReportList::~ImportReportList() { showImportReportLines(takeUnshown()); }

void ImportReportList::add(const juce::StringArray& newPaths, const juce::StringArray& newLines)
{
    const std::lock_guard<std::mutex> guard(lock);
    for (int i = 0; i < newPaths.size() && i < newLines.size(); ++i)
        if (!paths.contains(newPaths[i]))
        {
            paths.add(newPaths[i]);
            lines.add(newLines[i]);
        }
}

juce::StringArray ImportReportList::takeUnshown()
{
    const std::lock_guard<std::mutex> guard(lock);
    juce::StringArray unshown;
    for (int i = shown; i < lines.size(); ++i)
        unshown.add(lines[i]);
    shown = lines.size();
    return unshown;
}

void showImportReportLines(const juce::StringArray& lines)
{
    if (lines.isEmpty() || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    juce::MessageManager::callAsync([lines] {
        auto* window = new ImportReportWindow(lines);
        window->enterModalState(true, nullptr, true);
    });
}

void showImportReport(const ImportContext& context)
{
    // The refused files are those with a reason; a path that is only done with (a document met
    // again, a file whose track the library has) is not, nor one the import took after all.
    const std::set<juce::String> imported(context.importedFiles.begin(), context.importedFiles.end());
    juce::StringArray paths, lines;
    for (const auto& path : context.failedFiles)
    {
        const auto reason = context.failureReasons[path];
        if (reason.isEmpty() || imported.count(path) != 0)
            continue;
        paths.add(path);
        lines.add(path + ": " + reason);
    }
    if (context.report == nullptr)
    {
        showImportReportLines(lines);
        return;
    }
    context.report->add(paths, lines);
    // No other copy of the context is left to add to the report: it is whole now.
    if (context.report.use_count() == 1)
        showImportReportLines(context.report->takeUnshown());
}
} // namespace tarvelion_engine
