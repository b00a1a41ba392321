// Page-wide caches and state. Every screen reads them; loaders replace the
// caches whole and no screen edits a cached record in place.
'use strict';

let currentCompany = null;
let currentLedgers = [];
let currentStockItems = [];
let currentGroups = [];
let currentUnits = [];
let currentGodowns = [];
let currentCostCentres = [];
let currentAuditTrailData = [];
let currentEwayBillData = null;
let allDayBookItems = [];
let selectedVoucherForPrint = null;
let activeVoucherType = 'Sales';
let currentMode = 'classic';
let currentEntryMode = 'item';
let itemRowsCount = 0;
let navigationHistory = ['gateway'];
let lastEscTimestamps = [];
let currentThemeMode = 'system';

// One limit for the style sheet and the scripts.
const NARROW_LAYOUT_MAX_WIDTH = 860;
