#include "models/db.h"

boxstore::Box* DB::program = nullptr;
boxstore::Box* DB::students = nullptr;
boxstore::Box* DB::programList = nullptr;
boxstore::Box* DB::campus = nullptr;
boxstore::Box* DB::rankPoint = nullptr;
boxstore::Box* DB::outbox = nullptr;
boxstore::Box* DB::announcementLog = nullptr;
boxstore::Box* DB::history = nullptr;
boxstore::Box* DB::certificateLayout = nullptr;
boxstore::Box* DB::certificateNumbers = nullptr;
