#pragma once
// A message service for widget tests: it records every box the window asks for
// and answers from a script instead of waiting for the user.
#include "ui/framework/MessageService.h"

#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace tarnwick::test {

enum class TBoxKind { Information, Warning, Error, Question, QuestionWithCancel, InputText };

struct TAskedBox {
    TBoxKind Kind;
    QString Title;
    QString Text;      // the message, or an input box's prompt
    QString Initial;   // an input box's initial text
};

class TScriptedMessageService : public TMessageService {
public:
    // Answers handed out in order, one per question or input box. When none is
    // left a question gets No (or Cancel) and an input box is cancelled.
    void AnswerNext(TMessageAnswer answer) { Answers.push_back(answer); }
    void TypeNext(std::optional<QString> text) { Answers.push_back(std::move(text)); }
    // Runs once, inside the next question, before it is answered (the window's
    // state while a box is up).
    void WhileNextQuestion(std::function<void()> run) { DuringQuestion = std::move(run); }

    const std::vector<TAskedBox>& Asked() const { return Asked_; }
    // The texts of all boxes so far, in order (for compact expectations).
    std::vector<QString> Texts() const;
    void Clear() { Asked_.clear(); }

    void Information(QWidget*, const QString& title, const QString& text) override;
    void Warning(QWidget*, const QString& title, const QString& text) override;
    void Error(QWidget*, const QString& title, const QString& text) override;
    TMessageAnswer Question(QWidget*, const QString& title, const QString& text) override;
    TMessageAnswer QuestionWithCancel(QWidget*, const QString& title, const QString& text) override;
    std::optional<QString> InputText(QWidget*, const QString& title, const QString& prompt,
                                     const QString& initial) override;

private:
    using TAnswer = std::variant<TMessageAnswer, std::optional<QString>>;
    std::deque<TAnswer> Answers;
    std::vector<TAskedBox> Asked_;
    std::function<void()> DuringQuestion;

    TMessageAnswer NextAnswer(TMessageAnswer fallback);
    void RunDuringQuestion();
};

// Installs a fresh scripted service and returns it (the test main does this
// before every test; a test may call it again to start over).
TScriptedMessageService& InstallScriptedMessages();
// The scripted service in place; fails the test when there is none.
TScriptedMessageService& ScriptedMessages();

} // namespace tarnwick::test
