#pragma once
// The dashboard's lasting notices of what the box store recovered at start-up
// (StoreRecoveries): one per recovery not yet dismissed, in the order they happened, each an alert
// with the button "Dismiss", which hides it for the rest of the run. The column hides itself when
// no notice is left and follows StoreRecoveries live.
//
// Object names: "storeRecoveries" (the column), "storeRecovery0", "storeRecovery1" … (a notice,
// by the recovery's index) with its button "dismissStoreRecovery0" and so on.

class QWidget;

QWidget* storeRecoveryNotices();
