/*
 * Records every box the window asks for in Asked_, in call order, and hands questions and input
 * boxes their answers from one shared queue. The queue is read front to back, so a test must queue
 * answers in the order the window will ask, mixing AnswerNext and TypeNext as the boxes come. An
 * answer of the wrong kind for a box is consumed, reported as a test failure, and replaced by the
 * box's fallback. A question first runs the one-shot WhileNextQuestion hook and then takes its
 * answer. The file-level Current pointer remembers the last installed service so ScriptedMessages
 * can check it is still the one in place.
 */
#include "guisupport/ScriptedMessageService.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace tarnwick::test {

std::vector<QString> TScriptedMessageService::Texts() const
{
    std::vector<QString> texts;
    for (const auto& box : Asked_)
        texts.push_back(box.Text);
    return texts;
}

void TScriptedMessageService::Information(QWidget*, const QString& title, const QString& text)
{
    Asked_.push_back({TBoxKind::Information, title, text, {}});
}

void TScriptedMessageService::Warning(QWidget*, const QString& title, const QString& text)
{
    Asked_.push_back({TBoxKind::Warning, title, text, {}});
}

void TScriptedMessageService::Error(QWidget*, const QString& title, const QString& text)
{
    Asked_.push_back({TBoxKind::Error, title, text, {}});
}

// Pops the front entry before checking its kind, so a mismatched entry is used up rather than left
// for the next box. For example, TypeNext("x") followed by a question fails the test, returns the
// fallback, and leaves the queue empty.
TMessageAnswer TScriptedMessageService::NextAnswer(TMessageAnswer fallback)
{
    if (Answers.empty())
        return fallback;
    const TAnswer next = Answers.front();
    Answers.pop_front();
    if (const auto* answer = std::get_if<TMessageAnswer>(&next))
        return *answer;
    ADD_FAILURE() << "a question was answered with text";
    return fallback;
}

void TScriptedMessageService::RunDuringQuestion()
{
    // The hook is moved out and the member nulled before it runs. This makes it fire once even if
    // it opens another question itself. A hook set again from inside run() is kept for the next
    // question.
    if (auto run = std::move(DuringQuestion)) {
        DuringQuestion = nullptr;
        run();
    }
}

TMessageAnswer TScriptedMessageService::Question(QWidget*, const QString& title, const QString& text)
{
    // Recorded before the hook runs, so the hook already sees this box in Asked().
    Asked_.push_back({TBoxKind::Question, title, text, {}});
    RunDuringQuestion();
    const TMessageAnswer answer = NextAnswer(TMessageAnswer::No);
    // A plain question has no Cancel button, so a scripted Cancel is turned into No.
    return answer == TMessageAnswer::Cancel ? TMessageAnswer::No : answer;
}

TMessageAnswer TScriptedMessageService::QuestionWithCancel(QWidget*, const QString& title, const QString& text)
{
    Asked_.push_back({TBoxKind::QuestionWithCancel, title, text, {}});
    RunDuringQuestion();
    return NextAnswer(TMessageAnswer::Cancel);
}

std::optional<QString> TScriptedMessageService::InputText(QWidget*, const QString& title, const QString& prompt,
                                                          const QString& initial)
{
    Asked_.push_back({TBoxKind::InputText, title, prompt, initial});
    // An empty queue cancels the input box without a failure, as the header promises.
    if (Answers.empty())
        return std::nullopt;
    const TAnswer next = Answers.front();
    Answers.pop_front();
    // TypeNext(std::nullopt) queues an empty optional, which scripts an explicit cancel here.
    if (const auto* text = std::get_if<std::optional<QString>>(&next))
        return *text;
    ADD_FAILURE() << "an input box was answered with a button";
    return std::nullopt;
}

namespace {
TScriptedMessageService* Current = nullptr;
}

TScriptedMessageService& InstallScriptedMessages()
{
    auto service = std::make_unique<TScriptedMessageService>();
    // The pointer is taken before ownership moves into InstallMessageService.
    Current = service.get();
    InstallMessageService(std::move(service));
    return *Current;
}

TScriptedMessageService& ScriptedMessages()
{
    // Current is never cleared, so the comparison with Messages() is what catches a service
    // installed after this one, such as the nullptr the test main installs at each test's end.
    if (!Current || &Messages() != Current)
        throw std::logic_error("no scripted message service is installed");
    return *Current;
}

} // namespace tarnwick::test
