/* Weftline's skin: a Qt style sheet for the window's own controls and the program's own dialogs
   (menus and the file dialogs keep the desktop's look). Calm slate and teal, flat controls, no
   fonts set here (the window chooses its own fonts so that its layout holds). Every rule that
   sets a background sets the text colour too. Focus shows as a 2-pixel dark border (#0b4f5c) on
   every control that takes the keyboard. This is the light variant and the one layout of both:
   o-dark.cjs holds only colours, read after these rules on a dark desktop. */

#WindowBody {
  background-color: #e9edf1;
  color: #233446;
}
#WindowBody QLabel {
  background-color: #e9edf1;
  color: #233446;
}

QGroupBox {
  background-color: #e9edf1;
  border: 1px solid #b8c3ce;
  border-radius: 5px;
  margin-top: 7px;
  color: #233446;
}
QGroupBox::title {
  subcontrol-origin: margin;
  subcontrol-position: top left;
  left: 8px;
  padding: 0 3px;
  background-color: #e9edf1;
  color: #1d5f72;
}

QRadioButton, QCheckBox {
  background-color: transparent;
  color: #233446;
  spacing: 5px;
  border: 1px solid transparent;
  border-radius: 3px;
}
QRadioButton:focus, QCheckBox:focus {
  background-color: #d3ecef;
  border-color: #0b4f5c;
}
QRadioButton:disabled, QCheckBox:disabled {
  color: #97a3ae;
}
QRadioButton::indicator, QCheckBox::indicator {
  width: 11px;
  height: 11px;
  border: 1px solid #6f8193;
  background-color: #ffffff;
}
QRadioButton::indicator {
  border-radius: 6px;
}
QCheckBox::indicator {
  border-radius: 2px;
}
QRadioButton::indicator:checked {
  background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                                    stop: 0 #1d6f80, stop: 0.55 #2b8a9e, stop: 0.65 #ffffff);
}
QCheckBox::indicator:checked {
  background-color: #2b8a9e;
  border-color: #1b6473;
}
QCheckBox::indicator:indeterminate {
  background-color: #a9d3db;
  border-color: #6f8193;
}
QRadioButton::indicator:disabled, QCheckBox::indicator:disabled {
  border-color: #b8c3ce;
  background-color: #f1f3f5;
}
QRadioButton::indicator:checked:disabled {
  background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                                    stop: 0 #9fb0bd, stop: 0.55 #9fb0bd, stop: 0.65 #f1f3f5);
}
QCheckBox::indicator:checked:disabled {
  background-color: #9fb0bd;
}

QLineEdit {
  background-color: #ffffff;
  color: #1f2f3f;
  border: 1px solid #a9b6c2;
  border-radius: 3px;
  padding: 1px 4px;
  selection-background-color: #1d6f80;
  selection-color: #ffffff;
}
QLineEdit:focus {
  border: 2px solid #0b4f5c;
  padding: 0px 3px;
}
QLineEdit:disabled {
  background-color: #f1f3f5;
  color: #97a3ae;
}

QPushButton {
  background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #fbfcfd, stop: 1 #dde4ea);
  border: 1px solid #9aa9b7;
  border-radius: 4px;
  color: #1f2f3f;
  padding: 2px 6px;
}
QPushButton:hover {
  background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffffff, stop: 1 #d3ecef);
  border-color: #2b8a9e;
}
QPushButton:pressed {
  background-color: #c6e1e6;
}
QPushButton:focus {
  border: 2px solid #0b4f5c;
  padding: 1px 5px;
}
QPushButton:disabled {
  color: #8593a0;
}
QPushButton#PushButton8 {
  background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #3aa0b3, stop: 1 #237889);
  border-color: #2b8a9e;
  color: #ffffff;
}
QPushButton#PushButton8:hover {
  background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #45b0c4, stop: 1 #2a8799);
}
QPushButton#PushButton8:pressed {
  background-color: #1f6c7b;
}
QPushButton#PushButton8:focus {
  border: 2px solid #0b2530;
  padding: 1px 5px;
}
QPushButton#PushButton8:disabled {
  background-color: #d3dbe2;
  border-color: #b8c3ce;
  color: #5d6b78;
}

QProgressBar {
  background-color: #ffffff;
  border: 1px solid #9aa9b7;
  border-radius: 4px;
  color: #1f2f3f;
  text-align: center;
}
QProgressBar::chunk {
  background-color: #8fd0d9;
  border-radius: 3px;
}

QTreeView {
  background-color: #ffffff;
  alternate-background-color: #f4f7f9;
  color: #1f2f3f;
  border: 1px solid #a9b6c2;
  selection-background-color: #1d6f80;
  selection-color: #ffffff;
}
QTreeView:focus {
  border: 2px solid #0b4f5c;
}
QHeaderView {
  background-color: #dde4ea;
  color: #233446;
}
QHeaderView::section {
  background-color: #dde4ea;
  color: #233446;
  border: none;
  border-right: 1px solid #b8c3ce;
  border-bottom: 1px solid #b8c3ce;
  padding: 2px 5px;
}

/* Scroll bars: a dark handle on a lighter track, so that where the view stands shows at a
   glance (the arrows give way to the track, which pages on a click). */
QScrollBar:vertical {
  background-color: #dde4ea;
  width: 14px;
  margin: 0px;
  border: none;
}
QScrollBar:horizontal {
  background-color: #dde4ea;
  height: 14px;
  margin: 0px;
  border: none;
}
QScrollBar::handle {
  background-color: #5f7387;
  border-radius: 4px;
  margin: 2px;
}
QScrollBar::handle:vertical {
  min-height: 24px;
}
QScrollBar::handle:horizontal {
  min-width: 24px;
}
QScrollBar::handle:hover {
  background-color: #4a5d70;
}
QScrollBar::add-line, QScrollBar::sub-line {
  width: 0px;
  height: 0px;
  border: none;
  background: none;
}
QScrollBar::add-page, QScrollBar::sub-page {
  background: none;
}
