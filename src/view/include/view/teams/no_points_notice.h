#pragma once
// What the standings screens and a team's view show in place of their figures until a point
// table is imported (every figure would be 0): a lasting notice, "noPointsNotice", saying so, with
// an "Open Settings" button ("openSettings") that closes any dialog and opens the point table.

class Notice;

Notice* noPointsNotice();
