#include "ui/register/scan_burst.h"

#include <QKeyEvent>

namespace vendaro::ui {

std::optional<ScanBurst::Scan> ScanBurst::key(const QKeyEvent& key, const QString& fieldText) {
    const unsigned long now = key.timestamp();
    if (now == 0) {
        // A key of the on-screen keypad (made here, without a time): a person's tap.
        run_.clear();
        started_ = false;
        return std::nullopt;
    }
    const bool quick = started_ && now >= last_ && now - last_ <= kMaxGapMs;
    last_ = now;
    started_ = true;
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    if (enter) {
        std::optional<Scan> scan;
        if (quick && run_.size() >= kMinLength)
            scan = Scan{run_, before_};
        run_.clear();
        return scan;
    }
    const QString text = key.text();
    const bool printable = text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace();
    if (!printable) {
        // Arrows, deletions and the like end any run: a person is at the keys.
        run_.clear();
        started_ = false;
        return std::nullopt;
    }
    if (!quick || run_.isEmpty()) {
        run_.clear();
        before_ = fieldText;
    }
    run_ += text;
    return std::nullopt;
}

}  // namespace vendaro::ui
