#include "ormolay/scripting/ScriptApi.h"

#include "control/DataSourceRegistry.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/scripting/ScriptComponentObject.h"
#include "ormolay/scripting/ScriptDialogs.h"
#include "settings/ProgramServices.h"
#include "settings/PropertyValue.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

namespace ormolay
{
namespace scriptapi
{
namespace
{
using v8host::Value;
using Arguments = std::vector<Value>;

juce::String fromUtf8(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

Value textValue(const juce::String& text) { return Value::ofString(text.toStdString()); }

// The arguments as the functions read them: a missing one is undefined, and goes through the
// engine's conversions like any other.
bool given(const Arguments& arguments, size_t index)
{
    return index < arguments.size() && arguments[index].kind != Value::Kind::undefined;
}

juce::String text(const Arguments& arguments, size_t index)
{
    return index < arguments.size() ? fromUtf8(arguments[index].text) : juce::String("undefined");
}

juce::String textOr(const Arguments& arguments, size_t index, const juce::String& fallback)
{
    return given(arguments, index) ? text(arguments, index) : fallback;
}

double number(const Arguments& arguments, size_t index)
{
    return index < arguments.size() ? arguments[index].number : std::numeric_limits<double>::quiet_NaN();
}

/** Truncated toward zero into the 32-bit range; what is not a number counts as 0. */
int whole(const Arguments& arguments, size_t index)
{
    const double value = number(arguments, index);
    if (std::isnan(value))
        return 0;
    constexpr double lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(juce::jlimit(lowest, highest, value)));
}

bool flag(const Arguments& arguments, size_t index) { return index < arguments.size() && arguments[index].boolean; }

bool flagOr(const Arguments& arguments, size_t index, bool fallback)
{
    return given(arguments, index) ? flag(arguments, index) : fallback;
}

/** An array's (or object's) values, else the one text. */
juce::StringArray ids(const Arguments& arguments, size_t index)
{
    juce::StringArray found;
    if (index < arguments.size() && arguments[index].isObject)
    {
        for (const auto& property : arguments[index].properties)
            found.add(fromUtf8(property.second));
        return found;
    }
    found.add(text(arguments, index));
    return found;
}

void log(const juce::String& line, int level) { DeveloperConsole::getInstance().log(line, level); }

/** The registered source of the URI, or the registry's placeholder for it. Message thread. */
DataSourceBase& sourceOf(const juce::String& uri) { return *DataSourceRegistry::getInstance().getDataSource(uri); }

juce::PropertySet propertySetOf(const Value& value)
{
    juce::PropertySet set { false };
    for (const auto& property : value.properties)
        set.setValue(fromUtf8(property.first), fromUtf8(property.second));
    return set;
}

/** The object createDatasource gives: its slot holds the URI, and every call finds the source
    registered under it then, so the object never refers to a source that has gone. */
Value makeDatasourceObject(GuiActionManager& manager, const juce::String& uri)
{
    auto object = std::make_shared<v8host::ScriptObject>();
    object->slots.push_back(std::make_shared<juce::String>(uri));
    const auto uriOf = [](const v8host::ObjectCall& call) {
        const auto* slot = call.getObject().getSlot<juce::String>(0);
        return slot != nullptr ? *slot : juce::String();
    };
    object->methods.push_back(
        { "addEntry", [&manager, uriOf](const v8host::ObjectCall& call, const Arguments& arguments) {
             if (arguments.empty() || !arguments[0].isObject)
                 return Value();
             const auto source = uriOf(call);
             const auto entry = propertySetOf(arguments[0]);
             manager.callOnMessageThread([source, entry] {
                 if (auto* list = dynamic_cast<DataSource*>(&sourceOf(source)))
                 {
                     list->addItem(entry, false);
                     list->postDataSourceChanged();
                 }
             });
             return Value();
         } });
    object->methods.push_back(
        { "replaceEntry", [&manager, uriOf](const v8host::ObjectCall& call, const Arguments& arguments) {
             if (arguments.size() < 2 || !arguments[1].isObject)
                 return Value();
             const auto source = uriOf(call);
             const int index = whole(arguments, 0);
             const auto entry = propertySetOf(arguments[1]);
             manager.callOnMessageThread([source, index, entry] {
                 auto& list = sourceOf(source);
                 if (index < 0 || index >= list.getNumItems())
                     return;
                 auto& properties = list.getMutableItemProperties(index);
                 properties.clear();
                 properties.addAllPropertiesFrom(entry);
                 list.postDataSourceChanged();
             });
             return Value();
         } });
    return Value::ofObject(std::move(object));
}

struct Registration
{
    const char* name;
    const char* signature;
    const char* help;
    std::function<Value(const Arguments&)> function;
};

std::mutex helpLock;
std::vector<ScriptFunctionHelp>& helpTable()
{
    static std::vector<ScriptFunctionHelp> table;
    return table;
}

/** The first context of the process fills the table; later ones find it filled. */
void fillHelpTableOnce(const std::vector<Registration>& registrations)
{
    const std::lock_guard<std::mutex> guard(helpLock);
    auto& table = helpTable();
    if (!table.empty())
        return;
    for (const auto& registration : registrations)
        table.push_back({ registration.name, registration.signature, registration.help });
}

void printHelp(const Arguments& arguments)
{
    const auto table = getScriptFunctionHelp();
    if (!given(arguments, 0))
    {
        log("Availlable functions:", 1);
        for (const auto& entry : table)
            log(" " + entry.name, 1);
        return;
    }
    const auto query = text(arguments, 0);
    log(query + " help :", 1);
    for (const auto& entry : table)
        if (entry.name == query)
        {
            log(" " + entry.name + ", " + entry.signature + "\n   " + entry.help, 1);
            return;
        }
}
} // namespace
} // namespace scriptapi

std::vector<ScriptFunctionHelp> getScriptFunctionHelp()
{
    const std::lock_guard<std::mutex> guard(scriptapi::helpLock);
    return scriptapi::helpTable();
}

std::vector<v8host::GlobalFunction> GuiActionManager::makeGlobalFunctions()
{
    using namespace scriptapi;
    std::vector<Registration> r;
    const auto add = [&r](const char* name, const char* signature, const char* help,
                          std::function<Value(const Arguments&)> function) {
        r.push_back({ name, signature, help, std::move(function) });
    };
    const auto none = [](auto&& call) {
        return [call](const Arguments& a) {
            call(a);
            return Value();
        };
    };
    const auto yes = [](auto&& call) {
        return [call](const Arguments& a) {
            call(a);
            return Value::ofBoolean(true);
        };
    };
    const auto forEachId = [](const Arguments& a, const std::function<void(const juce::String&)>& call) {
        for (const auto& id : ids(a, 0))
            call(id);
    };

    // --- help, dialogs and diagnostics ---
    add("help", "void help()", "Print this page.", none([](const Arguments& a) { printHelp(a); }));
    add("alert", "void alert(msg)", "Display an alert box containing a message.", none([this](const Arguments& a) {
            const auto message = text(a, 0);
            callOnMessageThread([message] { scriptdialogs::showAlert(message); });
        }));
    add("yesNoAlert", "void yesNoAlert(title,msg,icon)", "Display an alert box containing a message.",
        [this](const Arguments& a) {
            const auto title = text(a, 0), message = text(a, 1), icon = textOr(a, 2, {});
            return Value::ofBoolean(askMessageThread<bool>(
                [title, message, icon] { return scriptdialogs::showOkCancel(title, message, icon); }, false));
        });
    add("prompt", "String prompt(title, message, defaultText)", "", [this](const Arguments& a) {
        const auto title = text(a, 0), message = text(a, 1), defaultText = text(a, 2);
        return textValue(askMessageThread<juce::String>(
            [title, message, defaultText] { return scriptdialogs::showPrompt(title, message, defaultText); }, {}));
    });
    add("log", "void log(msg)", "Print message in console.", none([](const Arguments& a) {
            juce::StringArray parts;
            for (const auto& argument : a)
                parts.add(fromUtf8(argument.text));
            log(parts.joinIntoString(" "), 1);
        }));
    add("dbg", "void dbg(msg)", "Print message in debugger.", [](const Arguments&) { return Value(); });
    add("getTempFilePath", "String getTempFilePath(fileName)", "",
        [](const Arguments& a) { return textValue(juce::File::createTempFile(text(a, 0)).getFullPathName()); });
    add("hasFeature", "void hasFeature(feature)", "hasFeature", [](const Arguments& a) {
        return Value::ofBoolean(tarvelion_program::getProgramServices().hasFeature(text(a, 0)));
    });
    add("assert", "void assert(test)", "Assertion test.", none([this](const Arguments& a) {
            if (flag(a, 0))
                return;
            const auto stack = scriptdialogs::getStackText(10);
            log("Assertion faillure:\n" + stack, 4);
            postToMessageThread([stack] { scriptdialogs::showAssertionFailure(stack); });
        }));
    add("logStack", "void logStack()", "Print current call stack.", none([](const Arguments& a) {
            const int depth = scriptdialogs::getStackDepth(!a.empty(), number(a, 0));
            log("Ormolay Script CallStack:\n" + scriptdialogs::getStackText(depth), 1);
        }));
    add("getMonitorCount", "int getMonitorCount()", "Get current monitor count.",
        [this](const Arguments&) { return Value::ofNumber(getMonitorCount()); });
    add("giveAwayFocus", "void giveAwayFocus()", "Give away focus.",
        none([this](const Arguments&) { postToMessageThread([] { juce::Component::unfocusAllComponents(); }); }));
    add("fileChooser", "String fileChooser(initialDirectory)", "Opens a file chooser.", [this](const Arguments& a) {
        const auto title = text(a, 0), folder = textOr(a, 1, {}), patterns = textOr(a, 2, "*");
        const auto chosen = askMessageThread<std::optional<juce::String>>(
            [title, folder, patterns] { return scriptdialogs::chooseFile(title, folder, patterns); }, std::nullopt);
        return chosen.has_value() ? textValue(*chosen) : Value();
    });

    // --- timers ---
    add("setTimeout", "int setTimeout(triggerDelay, triggerFunction)",
        "Calls a function or evaluates an expression after a specified number of milliseconds.",
        [this](const Arguments& a) {
            juce::String ignored;
            return Value::ofNumber(runScript(text(a, 0), ignored, {}, whole(a, 1), false));
        });
    add("clearTimeout", "int setTimeout(timeoutID)", "Clears a timer set with the setTimeout() method.",
        none([this](const Arguments& a) { stopDelayedScript(whole(a, 0)); }));

    // --- settings: the skin's own, and the program's it was opened (never a secret one) ---
    add("setSettingValue", "void setSettingValue(key, value)", "", none([this](const Arguments& a) {
            if (a.size() < 2 || a[1].isObject || a[1].isNull)
                return;
            const auto key = text(a, 0);
            const auto value = a[1];
            callOnMessageThread([this, key, value] {
                if (layoutManager == nullptr)
                    return;
                auto& store = layoutManager->getInternalSettings();
                switch (value.kind)
                {
                    case Value::Kind::boolean: store.setBool(key, value.boolean); break;
                    // The store keeps texts: a number's is the one the script would print
                    // (3, not 3.0).
                    case Value::Kind::number:
                    case Value::Kind::string: store.setString(key, fromUtf8(value.text)); break;
                    case Value::Kind::undefined: break;
                }
            });
        }));
    add("getSettingValue", "string getSettingValue(value, defautValue)", "", [this](const Arguments& a) {
        const auto key = text(a, 0), fallback = textOr(a, 1, {});
        return textValue(askMessageThread<juce::String>(
            [this, key, fallback] {
                return layoutManager != nullptr ? layoutManager->getInternalSettings().getString(key, fallback)
                                                : fallback;
            },
            fallback));
    });
    add("setProgramSettingValue", "void setProgramSettingValue(key, value)", "", none([this](const Arguments& a) {
            if (a.size() < 2 || a[1].isObject || a[1].isNull)
                return;
            const auto key = text(a, 0);
            const auto value = a[1];
            callOnMessageThread([this, key, value] {
                if (layoutManager == nullptr || key.isEmpty())
                    return;
                auto& store = layoutManager->getInternalSettings();
                switch (value.kind)
                {
                    case Value::Kind::boolean:
                        store.setProgramSettingValue(key, settings::PropertyValue(value.boolean));
                        break;
                    case Value::Kind::number:
                        store.setProgramSettingValue(key, settings::PropertyValue(value.number));
                        break;
                    case Value::Kind::string:
                        store.setProgramSettingValue(key, settings::PropertyValue(fromUtf8(value.text)));
                        break;
                    case Value::Kind::undefined: break;
                }
            });
        }));
    add("getProgramSettingValue", "string getProgramSettingValue(value)", "", [this](const Arguments& a) {
        const auto key = text(a, 0);
        return textValue(askMessageThread<juce::String>(
            [this, key] {
                return layoutManager != nullptr ? layoutManager->getInternalSettings().getProgramSettingValue(key)
                                                : juce::String();
            },
            {}));
    });

    // --- component objects ---
    add("getComponent", "component getComponent(componentID)", "",
        ScriptComponentObject::makeGetComponent(*this).function);
    add("getComponents", "componentArray getComponents(componentID)", "",
        ScriptComponentObject::makeGetComponents(*this).function);

    // --- data sources (the registry is the message thread's) ---
    add("createDatasource", "", "", [this](const Arguments& a) {
        const auto uri = text(a, 0);
        callOnMessageThread([uri] {
            // A URI taken already keeps its source: the new one would be one nobody shows or deletes.
            auto made = std::make_unique<DataSource>(uri, 0, 0);
            if (DataSourceRegistry::getInstance().registerDataSource(made.get(), true))
                made.release();
        });
        return makeDatasourceObject(*this, uri);
    });
    add("getFirstSelectedIndexFromDataSource", "", "", [this](const Arguments& a) {
        const auto uri = text(a, 0);
        return Value::ofNumber(askMessageThread<int>([uri] { return sourceOf(uri).getFirstSelectedIndex(); }, -1));
    });
    add("setDataSourceSelectedIndex", "setDataSourceSelectedIndex(dataURI, index, shouldSelect=true)", "",
        none([this](const Arguments& a) {
            const auto uri = text(a, 0);
            const int index = whole(a, 1);
            const bool select = flagOr(a, 2, true);
            callOnMessageThread([uri, index, select] { sourceOf(uri).setSelected(index, select, true); });
        }));
    add("getDataSourceStringAt", "", "", [this](const Arguments& a) {
        const auto uri = text(a, 0);
        const int index = whole(a, 1);
        return textValue(askMessageThread<juce::String>(
            [uri, index] {
                auto& source = sourceOf(uri);
                return index >= 0 && index < source.getNumItems() ? source.getItemText(index) : juce::String();
            },
            {}));
    });
    add("setDataSourceStringAt", "", "", none([this](const Arguments& a) {
            const auto uri = text(a, 0), key = text(a, 2), value = text(a, 3);
            const int index = whole(a, 1);
            callOnMessageThread([uri, index, key, value] {
                auto& source = sourceOf(uri);
                if (index < 0 || index >= source.getNumItems())
                    return;
                source.getMutableItemProperties(index).setValue(key, value);
                source.postSelectionChanged();
            });
        }));
    add("registerDatasourceSelectionHandler", "", "",
        yes([this](const Arguments& a) { registerDatasourceSelectionHandler(text(a, 0), text(a, 1)); }));
    add("unregisterDatasourceSelectionHandler", "", "",
        yes([this](const Arguments& a) { unregisterDatasourceSelectionHandler(text(a, 0), text(a, 1)); }));

    // --- controls ---
    add("dispatchStringControl", "", "",
        none([this](const Arguments& a) { dispatchStringControl(text(a, 0), text(a, 1)); }));
    add("dispatchNormalControl", "", "",
        none([this](const Arguments& a) { dispatchNormalControl(text(a, 0), number(a, 1)); }));
    add("dispatchIntegerControl", "", "",
        none([this](const Arguments& a) { dispatchIntegerControl(text(a, 0), whole(a, 1)); }));
    add("dispatchRealControl", "", "",
        none([this](const Arguments& a) { dispatchRealControl(text(a, 0), number(a, 1)); }));
    add("dispatchLogicControl", "", "",
        none([this](const Arguments& a) { dispatchLogicControl(text(a, 0), flag(a, 1)); }));
    add("toggleLogicControl", "", "", none([this](const Arguments& a) { toggleLogicControl(text(a, 0)); }));
    add("dispatchTriggerControl", "", "", none([this](const Arguments& a) { dispatchTriggerControl(text(a, 0)); }));
    add("dispatchAppControl", "", "", none([this](const Arguments& a) { dispatchAppControl(text(a, 0)); }));
    add("broadcastState", "", "", none([this](const Arguments&) { postToMessageThread([this] { refreshStates(); }); }));
    add("getStringControlState", "", "",
        [this](const Arguments& a) { return textValue(getStringControlState(text(a, 0))); });
    add("getNormalControlState", "", "",
        [this](const Arguments& a) { return Value::ofNumber(getNormalControlState(text(a, 0))); });
    add("getIntegerControlState", "", "",
        [this](const Arguments& a) { return Value::ofNumber(getIntegerControlState(text(a, 0))); });
    add("getLogicControlState", "", "",
        [this](const Arguments& a) { return Value::ofBoolean(getLogicControlState(text(a, 0))); });
    add("getAnswerFromRequest", "", "", [this](const Arguments& a) {
        const auto request = text(a, 0), argument = text(a, 1);
        return Value::ofBoolean(askMessageThread<bool>(
            [this, request, argument] {
                return layoutManager != nullptr && layoutManager->getAnswerFromRequest(request, argument);
            },
            false));
    });

    // --- style classes ---
    add("hasClass", "", "", [this](const Arguments& a) { return Value::ofBoolean(hasClass(text(a, 0), text(a, 1))); });
    add("addClass", "", "", none([this](const Arguments& a) {
            const bool update = flagOr(a, 2, true);
            if (auto* layout = getLayoutManager())
                layout->addClass(text(a, 0), text(a, 1), update, given(a, 2) && flag(a, 3));
        }));
    add("removeClass", "", "", none([this](const Arguments& a) {
            const bool update = flagOr(a, 2, true);
            if (auto* layout = getLayoutManager())
                layout->removeClass(text(a, 0), text(a, 1), update, given(a, 2) && flag(a, 3));
        }));
    add("modifyClasses", "", "", none([this](const Arguments& a) {
            const bool update = flagOr(a, 3, true);
            if (auto* layout = getLayoutManager())
                layout->modifyClasses(text(a, 0), text(a, 1), text(a, 2), update, given(a, 3) && flag(a, 4));
        }));
    add("editStyleClass", "", "",
        none([this](const Arguments& a) { editStyleClass(text(a, 0), text(a, 1), text(a, 2)); }));

    // --- component tree and layout ---
    add("appendChild", "", "", none([this](const Arguments& a) {
            if (auto* layout = getLayoutManager())
                layout->appendChild(text(a, 0), text(a, 1));
        }));
    add("removeChild", "", "", none([this](const Arguments& a) {
            if (auto* layout = getLayoutManager())
                layout->removeChild(text(a, 0), whole(a, 1));
        }));
    add("removeAllChildren", "", "", none([this](const Arguments& a) {
            if (auto* layout = getLayoutManager())
                layout->removeAllChildren(text(a, 0), whole(a, 1));
        }));
    add("moveComponent", "", "", none([this](const Arguments& a) {
            moveComponent(text(a, 0), text(a, 1), textOr(a, 2, {}), textOr(a, 3, {}));
        }));
    add("scrollComponentTo", "", "", none([this](const Arguments& a) {
            scrollComponentTo(text(a, 0), whole(a, 1), whole(a, 2), given(a, 3) ? whole(a, 3) : 0, textOr(a, 4, {}));
        }));
    add("switchCase", "", "", none([this](const Arguments& a) { switchCase(text(a, 0), text(a, 1)); }));
    add("updateLayout", "", "", none([this](const Arguments& a) { updateLayoutById(textOr(a, 1, {}), flag(a, 0)); }));
    add("updateWholeLayout", "", "", none([this](const Arguments&) { updateWholeLayout(); }));
    add("preventLayoutUpdate", "", "", none([this](const Arguments& a) { preventLayoutUpdate(flag(a, 0)); }));
    add("preventComponentMotion", "", "", none([this](const Arguments& a) { preventComponentMotion(flag(a, 0)); }));

    // --- environment ---
    add("isModalComponentPresent", "", "", [this](const Arguments&) {
        return Value::ofBoolean(askMessageThread<bool>(
            [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, false));
    });
    add("exitModalState", "", "", none([this](const Arguments&) {
            postToMessageThread([] {
                if (auto* top = juce::ModalComponentManager::getInstance()->getModalComponent(0))
                    top->exitModalState(-1);
            });
        }));
    add("isMouseOver", "", "", [this](const Arguments& a) { return Value::ofBoolean(isMouseOver(text(a, 0))); });
    add("isCopyModifierKeyDown", "", "", [this](const Arguments&) {
        return Value::ofBoolean(
            askMessageThread<bool>([] { return juce::ModifierKeys::currentModifiers.isAltDown(); }, false));
    });

    // --- handler tables ---
    add("registerKeyPressHandler", "", "",
        yes([this](const Arguments& a) { registerKeyPressHandler(text(a, 0), text(a, 1)); }));
    add("unregisterKeyPressHandler", "", "",
        yes([this](const Arguments& a) { unregisterKeyPressHandler(text(a, 0), text(a, 1)); }));
    add("registerCommandHandler", "", "",
        yes([this](const Arguments& a) { registerCommandHandler(text(a, 0), text(a, 1)); }));
    add("unregisterCommandHandler", "", "",
        yes([this](const Arguments& a) { unregisterCommandHandler(text(a, 0), text(a, 1)); }));
    add("registerSettingHandler", "", "",
        yes([this](const Arguments& a) { registerSettingHandler(text(a, 0), text(a, 1)); }));
    add("unregisterSettingHandler", "", "",
        yes([this](const Arguments& a) { unregisterSettingHandler(text(a, 0), text(a, 1)); }));

    // --- methods, template arguments, touch bar, visibility ---
    add("invokeMethod", "", "", none([this](const Arguments& a) {
            if (auto* layout = getLayoutManager())
                layout->invokeMethod(text(a, 0), text(a, 1), textOr(a, 2, {}), true);
        }));
    add("invokeMethodSync", "", "", none([this](const Arguments& a) {
            if (auto* layout = getLayoutManager())
                layout->invokeMethod(text(a, 0), text(a, 1), textOr(a, 2, {}), false);
        }));
    add("setTemplateArgument", "", "", none([this, forEachId](const Arguments& a) {
            const auto name = text(a, 1), value = text(a, 2);
            forEachId(a, [&](const juce::String& id) { setTemplateArgument(id, name, value); });
        }));
    add("setActiveTouchbar", "", "", none([this](const Arguments& a) { setActiveTouchbar(text(a, 0)); }));
    add("getActiveTouchbar", "", "", [this](const Arguments&) {
        if (getLayoutManager() == nullptr)
            return Value();
        return textValue(getActiveTouchbar());
    });
    add("setComponentsVisibility", "", "", none([this, forEachId](const Arguments& a) {
            const bool visible = flag(a, 1);
            forEachId(a, [&](const juce::String& id) { setComponentVisible(id, visible, false); });
        }));
    add("setComponentsActive", "", "", none([this, forEachId](const Arguments& a) {
            const bool active = flag(a, 1);
            forEachId(a, [&](const juce::String& id) { setComponentActive(id, active); });
        }));

    fillHelpTableOnce(r);
    std::vector<v8host::GlobalFunction> functions;
    functions.reserve(r.size());
    for (auto& registration : r)
        functions.push_back({ registration.name, std::move(registration.function) });
    // A test's or a tool's additions come last (and are not in the help table).
    if (extraScriptFunctions)
        for (auto& function : extraScriptFunctions(*this))
            functions.push_back(std::move(function));
    return functions;
}
} // namespace ormolay
