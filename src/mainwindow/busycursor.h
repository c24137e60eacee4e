// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The wait cursor, for as long as a command works.
#ifndef BUSYCURSOR_H
#define BUSYCURSOR_H

// Shows the wait cursor from construction until restore() or destruction. A
// message box must never show over it, so every report first calls
// restore().
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

    void restore();

private:
    bool m_active = true;
};

#endif // BUSYCURSOR_H
