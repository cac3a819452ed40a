#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvelion_program
{
/** The import's file chooser: the framework's own dialog, in which several files and folders are
    picked from the list at once, or one path is typed. The list's multiple selection leaves the
    dialog's file name box read-only, so the path is typed into the folder box at its top, which has
    the keyboard focus when the dialog opens: Return on a file's path chooses that file, on a
    folder's path opens the folder, as the box always does. */
class ImportChooser
{
public:
    /** The chosen files and folders in the dialog's order; empty when it was cancelled. */
    using Callback = std::function<void(const juce::Array<juce::File>&)>;

    explicit ImportChooser(const juce::String& title);
    /** Closes the dialog if it is still open; the callback is not called then. */
    ~ImportChooser();

    /** Shows the dialog modally, centred on the component (the screen when null), and returns at
        once; the callback is called on the message thread once the dialog has closed. */
    void launch(juce::Component* centreAround, Callback onClosed);

    juce::FileChooserDialogBox& getDialog() noexcept { return dialog; }
    juce::FileBrowserComponent& getBrowser() noexcept { return browser; }

    /** Where the dialog opens: the folder of this run's last import, else the user's music folder,
        else the home folder. */
    static juce::File getStartFolder();

    /** The file a text typed into the folder box stands for: an absolute path of an existing file
        (blanks around it and surrounding quotes dropped); none otherwise. */
    static juce::File getTypedFile(const juce::String& text);

private:
    /** Escape cancels the dialog wherever its focus lies: in its folder box's text, which takes the
        key for itself, or elsewhere (the file name's field keeps the key from the cancel button's
        shortcut). */
    struct EscapeCancels final : juce::TextEditor::Listener, juce::Label::Listener, juce::KeyListener
    {
        explicit EscapeCancels(juce::FileChooserDialogBox& box) : dialog(box) {}
        void textEditorEscapeKeyPressed(juce::TextEditor&) override { dialog.exitModalState(0); }
        bool keyPressed(const juce::KeyPress& key, juce::Component*) override
        {
            if (key != juce::KeyPress(juce::KeyPress::escapeKey))
                return false;
            dialog.exitModalState(0);
            return true;
        }
        void labelTextChanged(juce::Label*) override {}
        void editorShown(juce::Label*, juce::TextEditor& editor) override { editor.addListener(this); }
        juce::FileChooserDialogBox& dialog;
    };

    void closed(int result);

    juce::WildcardFileFilter filter;
    // Before the dialog's parts, which hold it as their listener until they go.
    EscapeCancels escapeCancels { dialog };
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox dialog;
    juce::File typed;
    Callback callback;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ImportChooser)
    JUCE_DECLARE_NON_COPYABLE(ImportChooser)
};
} // namespace tarvelion_program
