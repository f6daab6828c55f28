/*
 * Defines the two process-wide totals, each starting at zero.
 */
#include "frontend/browser_totals.h"

TREETOTALS treeTotals;
SELECTIONTOTALS selectionTotals;
