/*
 * Defines the global tree totals and selection totals objects.
 */
#include "ui/mainframe/browser/browser_totals.h"

TREETOTALS treeTotals;
SELECTIONTOTALS selectionTotals;
