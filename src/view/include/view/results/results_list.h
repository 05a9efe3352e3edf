#pragma once
// The expandable list of the results screen. Each program with a ranked participant is a row
// (program icon, name, section in capitals, a green check mark when it is among the entered
// programs, the announce control at the right end); expanded, it shows a "Print Result" row and
// one row per ranked participant in rank order (a green badge with the rank, then the name).
//
// Mouse: a tap on the announce control asks to announce or withdraw, a tap on the "Print Result"
// button asks to print, a tap elsewhere on a program row expands or collapses it. A tap acts
// once, on the row it was pressed on, also when it is the first of a double click (actOnTaps).
// Keyboard, on a program row: Space asks to announce or withdraw, Enter or Return expands or
// collapses (the arrows do too); on the "Print Result" row Enter, Return or Space prints.

#include <QAbstractItemModel>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <memory>
#include <vector>

#include "functions/scoring/results.h"
#include "models/records.h"

class ResultsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class RowKind { Program, Print, Participant };
    enum Role {
        KindRole = Qt::UserRole + 1,  // RowKind as int
        ProgramIdRole,                // every row: the program's id
        SectionRole,                  // program rows: the section in capitals
        EnteredRole,                  // program rows: bool
        AnnouncedRole,                // program rows: bool, "resultAnnounced" is "1"
        AnnounceIconRole,             // program rows: "volume_up" or "volume_off"
        AnnounceColorRole,            // program rows: QColor
        AnnounceToolTipRole,          // program rows: "Announced" or "Not Announced"
        RankRole,                     // participant rows: the rank as stored
        TagRole,  // program rows: programIdTag(id) when another program shares the name and
                  // section, else empty
    };

    using QAbstractItemModel::QAbstractItemModel;

    // Shows those of `programs` (already in order) that have ranked participations in `ranked`,
    // with the id tag of those in `sharedNames`; the participants' names are read from the
    // student box as their rows are first drawn.
    void reset(const std::vector<ProgramObj>& programs,
               std::shared_ptr<const RankedByProgram> ranked, const QSet<QString>& entered,
               const QSet<QString>& sharedNames);
    const ProgramObj& program(int row) const;
    // The row of the program `id`, or -1.
    int rowOf(const QString& id) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Row {
        ProgramObj program;
        bool entered;
        bool shared;
        const std::vector<RankedEntry>* ranked;
    };
    QString studentName(const QString& studentId) const;

    std::vector<Row> rows_;
    std::shared_ptr<const RankedByProgram> ranked_;
    mutable QHash<QString, QString> names_;  // student id -> name, filled as rows are drawn
};

class ResultsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the announce control of a program row, and the button of a "Print Result" row, lie
    // within the row's rectangle.
    static QRect announceRect(const QRect& row);
    static QRect printButtonRect(const QRect& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    // Emitted by the view for a tap or a key; the screen acts on them.
    void announceRequested(const QString& programId);
    void printRequested(const QString& programId);

private:
    void paintProgram(QPainter* p, const QStyleOptionViewItem& option,
                      const QModelIndex& index) const;
    void paintPrint(QPainter* p, const QStyleOptionViewItem& option) const;
    void paintParticipant(QPainter* p, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const;
};

// The tree view of the list: no indentation or branch lines, always-visible scroll bar, the
// keyboard of the header comment. A program opened by a tap, a key or expand() is scrolled into
// view with its participants (its own row first when they do not all fit).
class ResultsView : public QTreeView {
    Q_OBJECT
public:
    explicit ResultsView(QWidget* parent = nullptr);
    ResultsDelegate* resultsDelegate() const { return delegate_; }
    // Opens the row again after a redraw, where it was: without scrolling to it.
    void reopen(const QModelIndex& program);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void reveal(const QModelIndex& program);

    ResultsDelegate* delegate_;
    bool reopening_ = false;
};
