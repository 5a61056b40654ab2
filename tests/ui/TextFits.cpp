#include "TextFits.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {
QString Name(const QWidget& w) {
    return QString::fromLatin1(w.metaObject()->className()) + u' ' +
           (w.objectName().isEmpty() ? QStringLiteral("(unnamed)") : w.objectName());
}

QString Fault(const QWidget& w, const QString& what, const QString& text, int need, int have) {
    return QStringLiteral("%1: %2 \"%3\" needs %4 px, has %5")
        .arg(Name(w), what, text)
        .arg(need)
        .arg(have);
}

QString Plain(QString text) {
    // A mnemonic's '&' takes no room; "&&" shows one '&'.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

int TextWidth(const QFontMetrics& fm, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(u'\n'))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// Scrolled contents may reach past their viewport; anything else must lie inside its parent.
bool InsideScrolledArea(const QWidget& w) {
    for (const QWidget* p = w.parentWidget(); p; p = p->parentWidget())
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()))
            if (area->viewport() == p) return true;
    return false;
}

void CheckLabel(const QLabel& l, QStringList& out) {
    if (l.text().isEmpty() || l.pixmap().isNull() == false) return;
    const QRect room = l.contentsRect().adjusted(l.margin(), l.margin(), -l.margin(), -l.margin());
    if (l.wordWrap()) {
        const int need = l.heightForWidth(l.width());
        if (need > l.height())
            out << Fault(l, QStringLiteral("wrapped label"), l.text(), need, l.height());
        return;
    }
    int need = 0;
    if (Qt::mightBeRichText(l.text()) && l.textFormat() != Qt::PlainText) {
        QTextDocument doc;
        doc.setDefaultFont(l.font());
        doc.setDocumentMargin(0);
        doc.setHtml(l.text());
        need = static_cast<int>(std::ceil(doc.idealWidth()));
    } else {
        need = TextWidth(l.fontMetrics(), Plain(l.text()));
    }
    if (need > room.width()) out << Fault(l, QStringLiteral("label"), l.text(), need, room.width());
    // A text cut short with "…" carries its whole text as the hint.
    if (const qsizetype cut = l.text().indexOf(u'…'); cut >= 0) {
        const QString hint = l.toolTip();
        if (hint.size() < l.text().size() || !hint.startsWith(l.text().left(cut)) ||
            !hint.endsWith(l.text().mid(cut + 1)))
            out << QStringLiteral("%1: label \"%2\" is cut short with \"…\", its hint \"%3\" "
                                  "does not hold the whole text")
                       .arg(Name(l), l.text(), hint);
    }
    if (l.fontMetrics().height() > l.height())
        out << Fault(l, QStringLiteral("label height"), l.text(), l.fontMetrics().height(),
                     l.height());
}

void CheckButton(const QAbstractButton& b, QStringList& out) {
    if (b.text().isEmpty()) return;
    if (qobject_cast<const QCheckBox*>(&b) || qobject_cast<const QRadioButton*>(&b)) {
        const int need = b.sizeHint().width();
        if (need > b.width())
            out << Fault(b, QStringLiteral("check box"), b.text(), need, b.width());
        return;
    }
    // A push button's text inside its frame and a small margin on either side.
    const int frame = b.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &b);
    const int need = TextWidth(b.fontMetrics(), Plain(b.text())) + 2 * frame + 4;
    if (need > b.width()) out << Fault(b, QStringLiteral("button"), b.text(), need, b.width());
    const int needH = b.fontMetrics().height() + 2;
    if (needH > b.height())
        out << Fault(b, QStringLiteral("button height"), b.text(), needH, b.height());
}

void CheckGroup(const QGroupBox& g, QStringList& out) {
    if (g.title().isEmpty()) return;
    const int need = g.fontMetrics().horizontalAdvance(Plain(g.title())) + 16;
    if (need > g.width())
        out << Fault(g, QStringLiteral("group title"), g.title(), need, g.width());
}

void CheckTabs(const QTabBar& t, QStringList& out) {
    for (int i = 0; i < t.count(); ++i) {
        if (!t.isTabVisible(i)) continue;
        const QRect r = t.tabRect(i);
        const int need = t.fontMetrics().horizontalAdvance(Plain(t.tabText(i))) + 8;
        if (need > r.width()) out << Fault(t, QStringLiteral("tab"), t.tabText(i), need, r.width());
        if (r.right() >= t.width())
            out << Fault(t, QStringLiteral("tab past the bar"), t.tabText(i), r.right() + 1,
                         t.width());
    }
}

void CheckHeader(const QHeaderView& h, QStringList& out) {
    if (!h.isVisible() || !h.model()) return;
    for (int i = 0; i < h.count(); ++i) {
        if (h.isSectionHidden(i)) continue;
        const QString text = h.model()->headerData(i, h.orientation()).toString();
        if (text.isEmpty()) continue;
        const int need = h.fontMetrics().horizontalAdvance(text) + 8;
        const int have = h.sectionSize(i);
        if (h.orientation() == Qt::Horizontal && need > have)
            out << Fault(h, QStringLiteral("header"), text, need, have);
    }
}

// Every item of a list whole in its place, and no sideways scrolling.
void CheckList(const QListWidget& l, QStringList& out) {
    if (l.horizontalScrollBar()->isVisible())
        out << QStringLiteral("%1: the list scrolls sideways").arg(Name(l));
    const QFontMetrics fm(l.font());
    for (int i = 0; i < l.count(); ++i) {
        const QListWidgetItem* item = l.item(i);
        if (item->isHidden() || item->text().isEmpty()) continue;
        QStyleOptionViewItem option;
        option.initFrom(&l);
        option.rect = l.visualItemRect(item);
        option.font = l.font();
        option.text = item->text();
        option.features = QStyleOptionViewItem::HasDisplay;
        if (item->flags() & Qt::ItemIsUserCheckable)
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const int have =
            l.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &l).width();
        // The style keeps a focus margin and a pixel on either side of the text.
        const int margin = l.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &l) + 1;
        const int need = fm.horizontalAdvance(item->text()) + 2 * margin;
        if (need > have)
            out << Fault(l, QStringLiteral("item %1").arg(i), item->text(), need, have);
    }
}

void CheckCells(const QTableView& t, QStringList& out) {
    const QAbstractItemModel* model = t.model();
    if (!model) return;
    const QFontMetrics fm(t.font());
    for (int c = 0; c < model->columnCount(); ++c) {
        if (t.isColumnHidden(c)) continue;
        const int have = t.columnWidth(c);
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, c);
            const QString text = index.data().toString();
            if (text.isEmpty()) continue;
            const int need = fm.horizontalAdvance(text) + 6;
            if (need <= have) continue;
            const bool elidedWithHint = t.textElideMode() != Qt::ElideNone &&
                                        index.data(Qt::ToolTipRole).toString() == text;
            if (!elidedWithHint)
                out << Fault(t, QStringLiteral("cell (%1, %2)").arg(r).arg(c), text, need, have);
        }
    }
}
} // namespace

QStringList FindCutTexts(const QWidget& Window, bool Cells) {
    QStringList out;
    QList<const QWidget*> widgets{&Window};
    for (const QWidget* w : Window.findChildren<QWidget*>())
        widgets << w;
    for (const QWidget* w : widgets) {
        if (w != &Window && !w->isVisibleTo(&Window)) continue;
        if (w->isWindow() && w != &Window) continue;
        if (const auto* l = qobject_cast<const QLabel*>(w)) CheckLabel(*l, out);
        if (const auto* b = qobject_cast<const QAbstractButton*>(w)) CheckButton(*b, out);
        if (const auto* g = qobject_cast<const QGroupBox*>(w)) CheckGroup(*g, out);
        if (const auto* t = qobject_cast<const QTabBar*>(w)) CheckTabs(*t, out);
        if (const auto* h = qobject_cast<const QHeaderView*>(w)) CheckHeader(*h, out);
        if (const auto* t = qobject_cast<const QTableView*>(w); t && Cells) CheckCells(*t, out);
        if (const auto* l = qobject_cast<const QListWidget*>(w)) CheckList(*l, out);
        const QWidget* parent = w->parentWidget();
        const bool captioned = qobject_cast<const QLabel*>(w) ||
                               qobject_cast<const QAbstractButton*>(w) ||
                               qobject_cast<const QGroupBox*>(w);
        if (captioned && parent && w != &Window && !InsideScrolledArea(*w) &&
            !parent->rect().contains(w->geometry())) {
            const QRect g = w->geometry();
            out << QStringLiteral("%1: reaches past %2 (%3,%4 %5x%6 in %7x%8)")
                       .arg(Name(*w), Name(*parent))
                       .arg(g.x())
                       .arg(g.y())
                       .arg(g.width())
                       .arg(g.height())
                       .arg(parent->width())
                       .arg(parent->height());
        }
    }
    return out;
}
