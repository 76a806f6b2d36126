#include "ui/shared_mnemonics.h"

#include <QAction>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>

namespace quillory::ui {

namespace {

constexpr char kName[] = "sharedMnemonics";

class SharedMnemonics : public QObject {
  public:
    explicit SharedMnemonics(QMenuBar* bar) : QObject(bar), bar_(bar) {
        setObjectName(QString::fromLatin1(kName));
        bar->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != bar_ || forwarding_) return false;
        switch (e->type()) {
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                // A menu opening or closing moves the focus for a moment; anything else starts
                // or ends a visit to the bar.
                if (static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
                    reached_ = nullptr;
                return false;
            case QEvent::Shortcut:
                return OnMnemonic(*static_cast<QShortcutEvent*>(e));
            case QEvent::KeyPress:
                return OnLetter(*static_cast<QKeyEvent*>(e));
            default:
                return false;
        }
    }

  private:
    // Alt+letter, from anywhere in the window but an open menu.
    bool OnMnemonic(QShortcutEvent& e) {
        const QList<QAction*> sharing = Sharing(e.key());
        if (sharing.size() < 2 || OpenMenu()) return false;
        if (bar_->activeAction()) {
            ShowFirst(sharing.front());
            return true;
        }
        // Qt opens one of them the way a mnemonic opens a menu (keyboard mode, the focus it
        // returns to afterwards); then the first one takes its place.
        forwarding_ = true;
        QCoreApplication::sendEvent(bar_, &e);
        forwarding_ = false;
        ShowFirst(sharing.front());
        return true;
    }

    // A letter while the bar has the keyboard and no menu is open.
    bool OnLetter(const QKeyEvent& e) {
        if (e.text().size() != 1 || !bar_->activeAction() || OpenMenu()) return false;
        const Qt::KeyboardModifiers mods = e.modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier && mods != Qt::AltModifier && mods != Qt::ShiftModifier)
            return false;
        const QChar c = e.text().at(0).toUpper();
        const QList<QAction*> sharing =
            Sharing(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(c.unicode()))));
        if (sharing.size() < 2) return false;
        Press(sharing);
        return true;
    }

    QList<QAction*> Sharing(const QKeySequence& mnemonic) const {
        QList<QAction*> out;
        if (mnemonic.isEmpty()) return out;
        for (QAction* a : bar_->actions())
            if (a->isVisible() && !a->isSeparator() && a->isEnabled() &&
                QKeySequence::mnemonic(a->text()) == mnemonic)
                out.push_back(a);
        return out;
    }

    QMenu* OpenMenu() const {
        QAction* a = bar_->activeAction();
        return a && a->menu() && a->menu()->isVisible() ? a->menu() : nullptr;
    }

    void Press(const QList<QAction*>& sharing) {
        QAction* current = bar_->activeAction();
        const qsizetype at = sharing.indexOf(current);
        if (at < 0 || current != reached_) {
            ShowFirst(sharing.front());
            return;
        }
        Highlight(sharing[(at + 1) % sharing.size()]);
        reached_ = bar_->activeAction();
    }

    // Moves the bar's highlight without opening a menu: the bar's own arrow-key step, which
    // wraps, until it stands on `target`.
    void Highlight(QAction* target) {
        forwarding_ = true;
        for (qsizetype n = bar_->actions().size(); n > 0 && bar_->activeAction() != target; --n) {
            QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QCoreApplication::sendEvent(bar_, &right);
        }
        forwarding_ = false;
    }

    void ShowFirst(QAction* first) {
        if (bar_->activeAction() != first || !OpenMenu()) bar_->setActiveAction(first);
        QMenu* menu = OpenMenu();
        if (menu && !menu->activeAction()) {
            const bool disabledToo =
                menu->style()->styleHint(QStyle::SH_Menu_AllowActiveAndDisabled, nullptr, menu);
            for (QAction* a : menu->actions())
                if (a->isVisible() && !a->isSeparator() && (a->isEnabled() || disabledToo)) {
                    menu->setActiveAction(a);
                    break;
                }
        }
        reached_ = first;
    }

    QMenuBar* bar_;
    QPointer<QAction> reached_;  // the menu the last press of a shared letter went to
    bool forwarding_ = false;
};

}  // namespace

void UseFirstOfSharedMnemonics(QMenuBar* bar) {
    if (!bar || bar->findChild<QObject*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly))
        return;
    new SharedMnemonics(bar);
}

}  // namespace quillory::ui
