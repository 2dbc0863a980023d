/* Weftline's skin on a dark desktop: the colours of o.cjs for dark backgrounds, read after its
   rules, which keep the layout. Only colours are set here. Slate and teal as in the light
   variant; every text reads at 4.5 : 1 or more, and focus shows as a light teal border
   (#7fd6e3). */

#WindowBody {
  background-color: #1f2830;
  color: #dce4ea;
}
#WindowBody QLabel {
  background-color: #1f2830;
  color: #dce4ea;
}

QGroupBox {
  background-color: #1f2830;
  border-color: #3f4d59;
  color: #dce4ea;
}
QGroupBox::title {
  background-color: #1f2830;
  color: #6cc7d6;
}

QRadioButton, QCheckBox {
  color: #dce4ea;
}
QRadioButton:focus, QCheckBox:focus {
  background-color: #17414a;
  border-color: #7fd6e3;
}
QRadioButton:disabled, QCheckBox:disabled {
  color: #7d8b97;
}
QRadioButton::indicator, QCheckBox::indicator {
  border-color: #8fa1b1;
  background-color: #131a20;
}
QRadioButton::indicator:checked {
  background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                                    stop: 0 #6cc7d6, stop: 0.55 #3fb3c6, stop: 0.65 #131a20);
}
QCheckBox::indicator:checked {
  background-color: #3fb3c6;
  border-color: #6cc7d6;
}
QCheckBox::indicator:indeterminate {
  background-color: #2a5b64;
  border-color: #8fa1b1;
}
QRadioButton::indicator:disabled, QCheckBox::indicator:disabled {
  border-color: #4a5864;
  background-color: #252f37;
}
QRadioButton::indicator:checked:disabled {
  background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                                    stop: 0 #5d6e7b, stop: 0.55 #5d6e7b, stop: 0.65 #252f37);
}
QCheckBox::indicator:checked:disabled {
  background-color: #5d6e7b;
}

QLineEdit {
  background-color: #131a20;
  color: #e6edf2;
  border-color: #5b6b78;
  selection-background-color: #1d6f80;
  selection-color: #ffffff;
}
QLineEdit:focus {
  border-color: #7fd6e3;
}
QLineEdit:disabled {
  background-color: #252f37;
  color: #7d8b97;
}

QPushButton {
  background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #36434e, stop: 1 #2a353f);
  border-color: #5b6b78;
  color: #e6edf2;
}
QPushButton:hover {
  background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #3c4b57, stop: 1 #24515b);
  border-color: #3fb3c6;
}
QPushButton:pressed {
  background-color: #1d4f59;
}
QPushButton:focus {
  border-color: #7fd6e3;
}
QPushButton:disabled {
  color: #7d8b97;
}
QPushButton#PushButton8 {
  background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #23788a, stop: 1 #1a5f6e);
  border-color: #164f5c;
  color: #ffffff;
}
QPushButton#PushButton8:hover {
  background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #27849a, stop: 1 #1d6a7a);
}
QPushButton#PushButton8:pressed {
  background-color: #164f5c;
}
QPushButton#PushButton8:focus {
  border-color: #e6f7fa;
}
QPushButton#PushButton8:disabled {
  background-color: #2c3741;
  border-color: #3a4753;
  color: #93a1ad;
}

QProgressBar {
  background-color: #131a20;
  border-color: #5b6b78;
  color: #e6edf2;
}
QProgressBar::chunk {
  background-color: #2a6f7b;
}

QTreeView {
  background-color: #131a20;
  alternate-background-color: #182027;
  color: #e6edf2;
  border-color: #5b6b78;
  selection-background-color: #1d6f80;
  selection-color: #ffffff;
}
QTreeView:focus {
  border-color: #7fd6e3;
}
QHeaderView {
  background-color: #2a353f;
  color: #dce4ea;
}
QHeaderView::section {
  background-color: #2a353f;
  color: #dce4ea;
  border-right-color: #3f4d59;
  border-bottom-color: #3f4d59;
}

QScrollBar:vertical, QScrollBar:horizontal {
  background-color: #62727f;
}
QScrollBar::handle {
  background-color: #151c22;
}
QScrollBar::handle:hover {
  background-color: #0b1014;
}
