// Helpers of the dialog tests: message boxes answered from a script, a runner that plays the
// dialogs a dialog opens, a name service that answers from a table, and small widget helpers.
#pragma once

#include "ui/common/dialog_context.h"
#include "ui/common/message_boxes.h"
#include "ui/main/frm_main.h"
#include "ui/ui_test_support.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QStringList>
#include <QTreeWidget>
#include <QtTest>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ferrisk::test {

/// The widget named `name` below `parent`; the test fails hard when there is none.
template <typename T> T* Child(QObject& parent, const char* name) {
    T* widget = parent.findChild<T*>(name);
    if (!widget)
        qFatal("no widget named %s", name);
    return widget;
}

/// Clicks the button named `name` of `dialog`.
inline void Press(QObject& dialog, const char* name) {
    Child<QAbstractButton>(dialog, name)->click();
}

/// Replaces the text of a line edit by typing `text` into it (validators and length limits
/// apply as to a user).
inline void TypeInto(QLineEdit* edit, const QString& text) {
    edit->clear();
    QTest::keyClicks(edit, text);
}

/// The texts of column `column` of a list, row by row.
inline QStringList Column(const QTreeWidget* list, int column) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

/// Message boxes answered from a queue; every box is recorded. An empty queue answers Ok for a
/// box with OK, and Cancel (No for Yes/No) for a question.
class ScriptedBoxes : public MessageBoxes {
public:
    struct Shown {
        QString text;
        QString caption;
        Icon icon;
        Buttons buttons;
    };
    std::deque<Answer> answers;
    std::vector<Shown> shown;
    /// Runs when a box is shown (for example to look at the dialog behind it).
    std::function<void(const Shown&)> onShow;

    Answer Show(QWidget*, const QString& text, const QString& caption, Icon icon,
                Buttons buttons) override {
        shown.push_back({text, caption, icon, buttons});
        if (onShow)
            onShow(shown.back());
        if (!answers.empty()) {
            const Answer a = answers.front();
            answers.pop_front();
            return a;
        }
        switch (buttons) {
        case Buttons::Ok:
        case Buttons::OkCancel:
            return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
        case Buttons::YesNo:
            return Answer::No;
        case Buttons::YesNoCancel:
            return Answer::Cancel;
        }
        return Answer::Cancel;
    }

    QStringList Texts() const {
        QStringList texts;
        for (const auto& s : shown)
            texts << s.text;
        return texts;
    }
    void Clear() { shown.clear(); }
};

/// Plays the dialogs that a dialog opens: each one is handed to the next step of the script,
/// which fills it, presses its buttons and returns its result. A dialog opened with no step left
/// is counted and cancelled.
class ScriptedRunner {
public:
    using Step = std::function<int(QDialog&)>;
    std::deque<Step> steps;
    int unexpected = 0;
    QStringList opened; ///< object names of the dialogs run, in order

    int Run(QDialog& dialog) {
        opened << dialog.objectName();
        dialog.setResult(QDialog::Rejected); // as exec() starts
        if (steps.empty()) {
            ++unexpected;
            return QDialog::Rejected;
        }
        Step step = std::move(steps.front());
        steps.pop_front();
        return step(dialog);
    }
};

/// A step that presses `button` and gives the dialog's result.
inline ScriptedRunner::Step PressStep(const char* button) {
    return [button](QDialog& d) {
        Press(d, button);
        return d.result();
    };
}

/// A step that runs `fill` on the dialog as `T`, then presses OK.
template <typename T>
ScriptedRunner::Step FillStep(std::function<void(T&)> fill, const char* button = "btnOK") {
    return [fill, button](QDialog& d) {
        T* typed = qobject_cast<T*>(&d);
        if (!typed)
            qFatal("a %s was opened instead", qPrintable(d.objectName()));
        fill(*typed);
        Press(d, button);
        return d.result();
    };
}

/// A name service that answers from tables (and knows nothing else).
struct TableResolver {
    std::map<std::string, std::string> addresses; ///< name -> dotted address
    std::map<std::string, std::string> names;     ///< dotted address -> name

    HostResolver Resolver() const {
        HostResolver r;
        auto a = addresses;
        auto n = names;
        r.ResolveAddress = [a](const std::string& name) -> std::optional<std::string> {
            auto it = a.find(name);
            return it == a.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        r.ResolveName = [n](const std::string& address) {
            auto it = n.find(address);
            return it == n.end() ? std::string() : it->second;
        };
        return r;
    }
};

/// A context whose boxes and dialogs are scripted, with no network walk.
inline DialogContext ScriptedContext(ScriptedBoxes& boxes, ScriptedRunner& runner,
                                     HostResolver resolver = TableResolver().Resolver()) {
    DialogContext context;
    context.boxes = &boxes;
    context.run = [&runner](QDialog& d) { return runner.Run(d); };
    context.resolver = std::move(resolver);
    context.walkNetworkWhenEmpty = false;
    return context;
}

/// A main window started as the program starts it, whose prompts, message boxes and dialogs the
/// test answers; null when start-up failed. The network tree is not walked.
inline std::unique_ptr<TfrmMain> StartScriptedWindow(ScriptedPrompts& prompts, ScriptedBoxes& boxes,
                                                     ScriptedRunner& runner) {
    MainWindowSetup setup;
    setup.prompts = &prompts;
    setup.walkNetworkWhenEmpty = false;
    setup.dialogs = ScriptedContext(boxes, runner);
    auto window = std::make_unique<TfrmMain>(std::move(setup));
    return window->Startup() ? std::move(window) : nullptr;
}

} // namespace ferrisk::test
