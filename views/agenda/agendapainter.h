#pragma once

class QPainter;
class QRectF;
struct AgendaLayout;
struct AgendaLook;
class AgendaHold;

// Paints a laid-out page: day cells, item rows, "..." marks, then the held item on top.
// Reads only what it is given; `exposed` limits the work to what needs repainting.
void paintAgendaPage(QPainter& painter, const AgendaLayout& layout, const AgendaLook& look,
                     const AgendaHold& hold, const QRectF& exposed);
