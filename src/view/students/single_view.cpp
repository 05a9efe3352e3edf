#include "view/students/single_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>
#include <string>

#include "components/common/controls.h"
#include "components/common/icons.h"
#include "components/common/live_view.h"
#include "components/common/theme.h"
#include "components/result/participants.h"
#include "functions/scoring/ranked_index.h"
#include "functions/text.h"
#include "models/db.h"

namespace {

constexpr int kProgramIconSize = 18;
// Texts start at the left also when they are written right to left (Arabic names), as in the
// lists, so that each stays beside its icon or label.
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;

// One program of the student: a small program icon in the primary colour and the name, wrapped
// beside it, with the program's id after it in the secondary text colour when another program
// shares its name and section. One label that paints its icon in its left margin, and the id in
// its colour itself, rather than a row of labels or a rich text: a student's view holds a line per
// program, and each widget and text document less is less to lay out when the dialog opens.
class ProgramLine : public WrappedLabel {
public:
    explicit ProgramLine(const StudentProgram& program)
        : WrappedLabel(programTitle(program.name, program.id, program.shared) + tail(program)),
          tagLength_((program.shared ? int(programIdTag(program.id).size()) : 0) +
                     int(tail(program).size())) {
        applyTextStyle(this);
        setObjectName(QStringLiteral("studentProgramName"));
        setAccessibleName(text());
        setAlignment(kLeft);
        setContentsMargins(kProgramIconSize + kIconGap, kLineMargin, 0, kLineMargin);
    }

    // Hints that lay out no text: a line's height is asked for its width (heightForWidth, kept
    // per width), so the text need not be laid out at QLabel's trial widths as well, which for a
    // student with many programs cost more than the rest of the view.
    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        const QFontMetrics metrics(font());
        return {m.left() + m.right() + metrics.averageCharWidth() * int(text().size()),
                m.top() + m.bottom() + metrics.height()};
    }
    // A line that fits on one line at a width has that one line's height at every greater width:
    // measured once, rather than the text laid out again at each width a layout tries.
    int heightForWidth(int width) const override {
        if (oneLineHeight_ >= 0 && width >= oneLineWidth_) return oneLineHeight_;
        const int height = WrappedLabel::heightForWidth(width);
        if (oneLineWidth_ < 0) {
            const QMargins m = contentsMargins();
            oneLineWidth_ = m.left() + m.right() + fontMetrics().horizontalAdvance(text()) + 1;
        }
        if (width >= oneLineWidth_) oneLineHeight_ = height;
        return height;
    }
    QSize minimumSizeHint() const override {
        const QMargins m = contentsMargins();
        const QFontMetrics metrics(font());
        return {m.left() + m.right() + metrics.averageCharWidth() * 8,
                m.top() + m.bottom() + metrics.height()};
    }

protected:
    void changeEvent(QEvent* event) override {
        // What the one line's width and height depend on besides the text.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
            event->type() == QEvent::ContentsRectChange)
            oneLineWidth_ = oneLineHeight_ = -1;
        WrappedLabel::changeEvent(event);
    }
    void paintEvent(QPaintEvent* event) override {
        if (tagLength_ == 0) {
            WrappedLabel::paintEvent(event);
        } else {
            // Laid out as the label wraps its plain text, the tag's characters in their colour.
            QPainter painter(this);
            const QRect area = contentsRect();
            QTextLayout layout(text(), font());
            QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
            option.setWrapMode(QTextOption::WordWrap);
            option.setTextDirection(Qt::LeftToRight);
            layout.setTextOption(option);
            QTextLayout::FormatRange tag;
            tag.start = int(text().size()) - tagLength_;
            tag.length = tagLength_;
            tag.format.setForeground(theme::secondaryText);
            layout.setFormats({tag});
            qreal height = 0;
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(area.width());
                line.setPosition(QPointF(0, height));
                height += line.height();
            }
            layout.endLayout();
            painter.setPen(palette().color(QPalette::WindowText));
            layout.draw(&painter, QPointF(area.left(), area.top() + (area.height() - height) / 2));
        }
        QPainter painter(this);
        painter.drawPixmap(QPoint(0, kLineMargin), iconPixmap(QStringLiteral("event_note"),
                                                              theme::primary, kProgramIconSize));
    }

private:
    // The grade and rank after the name, in the tag's colour.
    static QString tail(const StudentProgram& program) {
        return program.result.isEmpty() ? QString() : QStringLiteral(" · ") + program.result;
    }

    static constexpr int kIconGap = 10;
    static constexpr int kLineMargin = 4;
    int tagLength_;  // the characters of the id tag and the result at the end of the text
    mutable int oneLineWidth_ = -1;   // the width the text needs on one line, once measured
    mutable int oneLineHeight_ = -1;  // the height at that width and wider, once met
};

}  // namespace

QWidget* singleItem(const QString& label, const QString& value) {
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("singleItem"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(0);
    const QString labelPart = label.size() >= 2 ? label + QStringLiteral(": ") : QString();
    const QString valuePart = value.isEmpty() ? QStringLiteral("Unknown") : value;
    auto* l = text(labelPart,
                   {.color = theme::primary, .italic = false, .size = std::nullopt, .weight = 600});
    l->setObjectName(QStringLiteral("singleItemLabel"));
    l->setTextFormat(Qt::PlainText);
    auto* v = new WrappedLabel(valuePart);
    applyTextStyle(v);
    v->setObjectName(QStringLiteral("singleItemValue"));
    v->setAlignment(kLeft);
    row->addWidget(l, 0, Qt::AlignTop);
    row->addWidget(v, 1);
    line->setAccessibleName(labelPart + valuePart);
    return line;
}

std::vector<StudentProgram> studentPrograms(const boxstore::Box& participations,
                                            const boxstore::Box& programs,
                                            const QString& studentId) {
    // The student's participations are found by "studentid" alone, read in place; only theirs
    // have their program and result read, and the names are looked up afterwards, so that the
    // program box is not read while the participation box is visited.
    static constexpr std::string_view kStudent[] = {"studentid"};
    static constexpr std::string_view kFields[] = {"programid", "grade", "rank"};
    const std::string id = studentId.toStdString();
    const auto text = [](const boxstore::TextField& field) {
        const auto t = field.asText();
        return t ? std::optional(QString::fromUtf8(t->data(), qsizetype(t->size()))) : std::nullopt;
    };
    std::vector<boxstore::Key> keys;
    // The index the application holds over its participation box lists the student's keys
    // without a pass over every participation.
    if (const auto index = RankedIndex::heldOver(participations)) {
        keys = index->participationsOfStudent(id);
    } else {
        participations.forEachTextFields(
            kStudent, [&](const boxstore::Key& key, const boxstore::TextFields& f) {
                if (f[0].asText() == std::string_view(id)) keys.push_back(key);
            });
    }
    std::vector<std::pair<std::optional<QString>, QString>> met;  // program id, result
    met.reserve(keys.size());
    for (const boxstore::Key& key : keys)
        participations.readTextFields(key, kFields, [&](const boxstore::TextFields& f) {
            // A missing, null or non-text "programid" names no program: "Unknown".
            met.emplace_back(text(f[0]), resultText(text(f[1]).value_or(QString()),
                                                    text(f[2]).value_or(QString())));
        });
    if (met.empty()) return {};
    QStringList ids;
    for (const auto& [programId, result] : met)
        if (programId) ids << *programId;
    const QSet<QString> shared = programsSharingName(programs, ids);
    std::vector<StudentProgram> out;
    out.reserve(met.size());
    for (auto& [programId, result] : met) {
        out.push_back({getNameOrUnknown(programs, programId), programId.value_or(QString()),
                       programId && shared.contains(*programId), std::move(result)});
    }
    return out;
}

SingleStudentView::SingleStudentView(const StudentObj& student, QWidget* parent)
    : QWidget(parent), student_(student) {
    setObjectName(QStringLiteral("singleStudentView"));
    buildFollowing(this, {DB::programList, DB::program, DB::students, DB::campus},
                   [this] { build(); });
}

void SingleStudentView::build() {
    refreshRecord(DB::students, student_);
    const StudentObj& student = student_;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(singleItem(QStringLiteral("Section"), student.section.toUpper()));
    std::optional<TeamObj> team;
    // A key longer than a text key may be names no record.
    if (const std::string key = student.team.toStdString();
        DB::campus && !key.empty() && key.size() <= 255)
        team = readRecord<TeamObj>(*DB::campus, boxstore::Key(key));
    column->addWidget(
        singleItem(QStringLiteral("Team"), team ? team->name : student.team.toUpper()));
    column->addWidget(br(12));

    auto* heading = text(QStringLiteral("Program List"), {.size = 16, .weight = 700});
    heading->setObjectName(QStringLiteral("programListHeading"));
    column->addWidget(heading);
    column->addWidget(br(4));

    const std::vector<StudentProgram> programs =
        DB::programList && DB::program ? studentPrograms(*DB::programList, *DB::program, student.id)
                                       : std::vector<StudentProgram>();
    if (programs.empty()) {
        auto* none = text(QStringLiteral("No programs found"), {.color = QColor(0x75, 0x75, 0x75),
                                                                .italic = false,
                                                                .size = std::nullopt,
                                                                .weight = 400});
        none->setObjectName(QStringLiteral("noPrograms"));
        column->addWidget(none);
    }
    for (const StudentProgram& program : programs) column->addWidget(new ProgramLine(program));
    column->addStretch(1);
}
