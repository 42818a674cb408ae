#pragma once

#include <QRadioButton>

namespace tk
{

// The box of a group's radio button. Qt's own exclusivity stays off, because the group box turns its buttons
// off itself, in its stored order and each with its own onchange; a box without that exclusivity would be
// announced as a check box, so this class gives it the radio role of its own.
class tradiobox : public QRadioButton
{
    Q_OBJECT
public:
    explicit tradiobox(QWidget* parent = nullptr);
};

// Gives assistive technology the roles of the toolkit's own kinds: a main form is a frame (a top-level
// window), a radio box a radio button. Safe to call more than once.
void installaccessibility();

} // namespace tk
