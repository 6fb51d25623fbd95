/*
 * Widens controls whose text needs more room and carries the effect outward through the window.
 * fitTexts measures the visible controls with textWidthNeeded and calls grow for the shortfall;
 * grow widens the control, pushRight shifts positioned neighbours, and holdChildren enlarges the
 * parent by calling grow again, so the recursion climbs until it meets a window or a parent that
 * is wide enough. Widgets in their parent's layout are widened through their width limits and left
 * for the layout to place. keepTextsFitting repeats the pass on show and on language change.
 */
#include "ui/fit.h"

#include "ui/bind.h"
#include "ui/guard.h"
#include "ui/language.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace ui {

namespace {

// Room kept between a grown control and a neighbour it pushes, when the two
// stood further apart than this.
constexpr int kGap = 4;

bool inParentLayout(const QWidget* w)
{
    const QWidget* p = w->parentWidget();
    return p && p->layout() && p->layout()->indexOf(const_cast<QWidget*>(w)) >= 0;
}

bool fixedWidth(const QWidget* w) { return w->minimumWidth() == w->maximumWidth(); }

// Text aligned right stays in place when the extra width goes to the left. A label is judged by
// its alignment alone, other controls by their layout direction.
bool growsLeft(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w)) return (l->alignment() & Qt::AlignRight) != 0;
    return w->layoutDirection() == Qt::RightToLeft;
}

// QRect::bottom() is the last row inside, so 1 is added to compare exclusive edges: rows 0 to 19
// and 20 to 39 only touch and do not count.
bool sideBySide(const QRect& a, const QRect& b) { return a.top() < b.bottom() + 1 && b.top() < a.bottom() + 1; }

// The positioned (not laid out) widgets beside `w` under the same parent.
std::vector<QWidget*> positionedSiblings(const QWidget* w)
{
    std::vector<QWidget*> out;
    if (!w->parentWidget()) return out;
    for (QObject* o : w->parentWidget()->children()) {
        auto* s = qobject_cast<QWidget*>(o);
        if (!s || s == w || s->isWindow() || inParentLayout(s)) continue;
        out.push_back(s);
    }
    return out;
}

// A fixed width has to move both limits, and a layout would undo a plain resize, so there the
// minimum is raised instead.
void setWidth(QWidget* w, int width)
{
    if (fixedWidth(w))
        w->setFixedWidth(width);
    else if (inParentLayout(w))
        w->setMinimumWidth(std::max(w->minimumWidth(), width));
    else
        w->resize(width, w->height());
}

void grow(QWidget* w, int delta);

// Moves the positioned neighbours right of a control whose right edge went
// from `oldRight` to `newRight` (both exclusive) where they would be covered,
// and in turn what they would cover: one pass from left to right over the
// places the neighbours had.
void pushRight(QWidget* w, int oldRight, int newRight)
{
    struct Moved {
        QRect band; // where it stood
        int oldRight;
        int newRight;
    };
    std::vector<Moved> moved{{w->geometry(), oldRight, newRight}};
    std::vector<std::pair<QWidget*, QRect>> siblings;
    for (QWidget* s : positionedSiblings(w)) siblings.emplace_back(s, s->geometry());
    std::sort(siblings.begin(), siblings.end(),
              [](const auto& a, const auto& b) { return a.second.x() < b.second.x(); });
    // Example: a control whose right edge goes from 50 to 70 has a neighbour at 52, 30 wide. It
    // moves by 70 + 2 - 52 = 20, keeping its gap of 2. Its own right edge goes from 82 to 102, so
    // a control that stood at 100 moves to 106, its gap of 18 cut to kGap.
    for (const auto& [s, g] : siblings) {
        int shift = 0;
        for (const Moved& m : moved) {
            if (g.x() < m.oldRight || !sideBySide(m.band, g)) continue;
            shift = std::max(shift, m.newRight + std::min(g.x() - m.oldRight, kGap) - g.x());
        }
        if (shift <= 0) continue;
        s->move(g.x() + shift, g.y());
        moved.push_back({g, g.x() + g.width(), g.x() + g.width() + shift});
    }
}

// Grows `p` when its laid-out or positioned children no longer fit it.
void holdChildren(QWidget* p)
{
    int need = 0;
    if (QLayout* l = p->layout()) {
        // The layout caches its sizes; without this the minimum just raised in setWidth might not
        // count.
        l->invalidate();
        // A tool bar can fold actions away behind an extension button, so its layout's minimum may
        // be less than the width that shows them all.
        need = qobject_cast<QToolBar*>(p) ? p->sizeHint().width() : l->totalMinimumSize().width();
    }
    for (QObject* o : p->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow() || c->isHidden() || inParentLayout(c)) continue;
        need = std::max(need, c->x() + c->width());
    }
    if (need > p->width()) grow(p, need - p->width());
}

void grow(QWidget* w, int delta)
{
    if (delta <= 0) return;
    w->setProperty(kGrownBy, w->property(kGrownBy).toInt() + delta);
    if (w->isWindow()) {
        const int width = w->width() + delta;
        if (fixedWidth(w))
            w->setFixedWidth(width);
        else
            w->resize(width, w->height());
        return;
    }
    QWidget* parent = w->parentWidget();
    if (inParentLayout(w)) {
        setWidth(w, w->width() + delta);
        holdChildren(parent);
        return;
    }
    const QRect old = w->geometry();
    int left = 0;
    if (growsLeft(w)) {
        int limit = 0;
        for (QWidget* s : positionedSiblings(w)) {
            const QRect g = s->geometry();
            if (g.x() + g.width() <= old.x() && sideBySide(old, g)) limit = std::max(limit, g.x() + g.width() + kGap);
        }
        // A label at 100 with a neighbour ending at 70 has limit 74: of 40 pixels, 26 go left and
        // 14 right. delta is positive here, as clamp requires.
        left = std::clamp(old.x() - limit, 0, delta);
    }
    const int right = delta - left;
    setWidth(w, old.width() + delta);
    w->move(old.x() - left, old.y());
    if (right > 0) pushRight(w, old.x() + old.width(), old.x() + old.width() + right);
    holdChildren(parent);
}

} // namespace

int textWidthNeeded(const QWidget* control)
{
    if (!control || control->property(kKeepSize).toBool()) return 0;
    if (auto* l = qobject_cast<const QLabel*>(control)) {
        if (l->wordWrap() || l->text().isEmpty()) return 0;
        return l->sizeHint().width();
    }
    if (auto* c = qobject_cast<const QComboBox*>(control)) return c->count() > 0 ? c->sizeHint().width() : 0;
    // Tool and push buttons are QAbstractButtons too, so they are tested before the general case
    // below.
    if (auto* t = qobject_cast<const QToolButton*>(control)) {
        if (t->text().isEmpty() || t->toolButtonStyle() == Qt::ToolButtonIconOnly) return 0;
        // The label is drawn inside the button's frame (the size hint's
        // extra blanks are no need of the text).
        int need = t->fontMetrics().size(Qt::TextShowMnemonic, t->text()).width() +
            2 * t->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, t);
        if (t->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !t->icon().isNull())
            need += t->iconSize().width() + 4;
        return need;
    }
    if (auto* b = qobject_cast<const QPushButton*>(control)) {
        if (b->text().isEmpty()) return 0;
        // The style's least width of a push button is no need of its text.
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        const QRect contents = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        int text = b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width();
        if (!b->icon().isNull()) text += b->iconSize().width() + 4;
        // The part outside the contents rectangle is the frame: a button 80 wide with 72 for
        // contents and a text of 90 needs 98.
        return b->width() - contents.width() + text;
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(control)) // check boxes, options
        return b->text().isEmpty() ? 0 : b->sizeHint().width();
    return 0;
}

int fitTexts(QWidget* window)
{
    if (!window) return 0;
    window->ensurePolished();
    int grown = 0;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // isVisibleTo() also accepts controls that will appear with the window, so fitting works
        // before the window is on screen.
        if (w->isWindow() || !w->isVisibleTo(window)) continue;
        const int need = textWidthNeeded(w);
        if (need > w->width()) {
            grow(w, need - w->width());
            ++grown;
        }
    }
    return grown;
}

void keepTextsFitting(QWidget* window)
{
    onEvent(window, QEvent::Show, [window](QEvent*) {
        fitTexts(window);
        return false;
    });
    // setActiveLanguage() calls a copy of the listener list, so this listener can still run in the
    // same pass after the window was destroyed and the id removed.
    QPointer<QWidget> alive(window);
    const int id = LanguageDispatcher::main().addListener(
        [alive](int) {
            guarded([&] {
                if (alive) fitTexts(alive);
            });
        },
        LanguageDispatcher::Order::Late);
    QObject::connect(window, &QObject::destroyed, [id] { LanguageDispatcher::main().removeListener(id); });
}

} // namespace ui
