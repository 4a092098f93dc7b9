#pragma once
// Tells a barcode scanner from a person in a field that is not the code field (the quantity): a
// scanner types the code's characters and Enter within a few milliseconds each, far faster than
// a person types. Fed every key press of the field before the field takes it; the Enter that
// ends such a run gives the code, and the text the field held before the run began.
#include <optional>

#include <QString>

class QKeyEvent;

namespace vendaro::ui {

class ScanBurst {
  public:
    // Longest pause between two keys of one scan, in milliseconds. A person's keys come at least
    // 100 ms apart; a scanner's a few milliseconds (a slow one, 20 ms).
    static constexpr unsigned long kMaxGapMs = 80;
    // Fewest characters of a scanned code (EAN-8 has eight; quantities have at most a few).
    static constexpr int kMinLength = 6;

    struct Scan {
        QString code;
        QString fieldBefore;  // the field's text before the first character of the code
    };

    // key: the press, with the X server's time stamp (a key without one, from the on-screen
    // keypad, is a person's); fieldText: what the field holds before it
    // takes the key. A scan when this is the Enter that ends one.
    std::optional<Scan> key(const QKeyEvent& key, const QString& fieldText);

  private:
    QString run_;
    QString before_;
    unsigned long last_ = 0;
    bool started_ = false;
};

}  // namespace vendaro::ui
