/*
 * ScriptedPrompts records each prompt as a PromptCall in calls, then answers from the head of
 * answers only when that head has the type the method returns; otherwise it falls back to a
 * default. A head of the wrong type stays queued for a later call of the matching kind, so the
 * planned order must follow the order of the prompts. PromptGuard installs a fresh ScriptedPrompts
 * through setPrompts and puts the previous prompts back when it is destroyed.
 */
#include "scriptedprompts.h"

namespace tess::test {

QStringList ScriptedPrompts::texts() const
{
    QStringList out;
    // Only box calls count here; inputs and file, colour and font choosers are skipped.
    for (const auto& c : calls)
        if (c.kind == QLatin1String("box"))
            out << c.text;
    return out;
}

Answer ScriptedPrompts::box(QWidget*, const QString& text, const QString& caption, Buttons buttons, Icon)
{
    calls.append({QStringLiteral("box"), caption, text, {}, buttons});
    // onBox runs after the call is recorded but before an answer is dequeued, so it can still plan
    // the answer.
    if (onBox)
        onBox(calls.last());
    // plan(Answer) stores answers as int, so a queued QString or QColor is left in place here.
    if (!answers.isEmpty() && answers.head().typeId() == QMetaType::Int)
        return static_cast<Answer>(answers.dequeue().toInt());
    // Unplanned retry prompts answer Cancel, so no retry happens unless the test asks for one.
    if (buttons == Buttons::RetryCancel)
        return Answer::Cancel;
    return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
}

QString ScriptedPrompts::input(QWidget*, const QString& caption, const QString& prompt, const QString& preset)
{
    calls.append({QStringLiteral("input"), caption, prompt, preset});
    if (!answers.isEmpty() && answers.head().typeId() == QMetaType::QString)
        return answers.dequeue().toString();
    return {};
}

QString ScriptedPrompts::openFile(QWidget*, const QString& caption, const QString& filter, const QString&,
                                  int* chosenFilter)
{
    calls.append({QStringLiteral("open"), caption, filter});
    // The chosen filter is always reported as 1, whatever the filter string or the answer.
    if (chosenFilter)
        *chosenFilter = 1;
    if (!answers.isEmpty() && answers.head().typeId() == QMetaType::QString)
        return answers.dequeue().toString();
    return {};
}

QString ScriptedPrompts::saveFile(QWidget*, const QString& caption, const QString& filter, const QString&,
                                  const QString&, int* chosenFilter)
{
    calls.append({QStringLiteral("save"), caption, filter});
    if (chosenFilter)
        *chosenFilter = 1;
    if (!answers.isEmpty() && answers.head().typeId() == QMetaType::QString)
        return answers.dequeue().toString();
    return {};
}

QString ScriptedPrompts::directory(QWidget*, const QString& caption, const QString&)
{
    calls.append({QStringLiteral("dir"), caption, {}});
    if (!answers.isEmpty() && answers.head().typeId() == QMetaType::QString)
        return answers.dequeue().toString();
    return {};
}

bool ScriptedPrompts::color(QWidget*, QColor& color)
{
    calls.append({QStringLiteral("color"), {}, {}});
    if (!answers.isEmpty() && answers.head().typeId() == QMetaType::QColor) {
        color = answers.dequeue().value<QColor>();
        return true;
    }
    return false;
}

bool ScriptedPrompts::font(QWidget*, QFont& font)
{
    calls.append({QStringLiteral("font"), {}, {}});
    if (!answers.isEmpty() && answers.head().typeId() == QMetaType::QFont) {
        font = answers.dequeue().value<QFont>();
        return true;
    }
    return false;
}

PromptGuard::PromptGuard()
{
    auto sp = std::make_unique<ScriptedPrompts>();
    // The raw pointer is taken before ownership moves into setPrompts, and it stays usable while
    // the guard lives.
    p = sp.get();
    previous = setPrompts(std::move(sp));
}

PromptGuard::~PromptGuard()
{
    setPrompts(std::move(previous));
}

} // namespace tess::test
