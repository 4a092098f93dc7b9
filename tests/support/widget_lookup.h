#pragma once
// A screen's widget found by its object name, as the accessibility tools find it: the screens keep
// their widgets to themselves. A widget that is not there stops the run with its name instead of a
// null pointer further on.
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <string>

namespace vendaro::testing {

template <typename T>
T* WidgetNamed(const QObject* screen, const char* name) {
    T* found = screen->findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        qFatal("no widget named %s in %s", name, qPrintable(screen->objectName()));
    }
    return found;
}

// Widget index + 1 of a numbered row (K1, K2, ...): index counts from 0.
template <typename T>
T* NumberedWidget(const QObject* screen, const char* stem, long long index) {
    const std::string name = stem + std::to_string(index + 1);
    return WidgetNamed<T>(screen, name.c_str());
}

}  // namespace vendaro::testing
