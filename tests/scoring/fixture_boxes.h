/*
 * Gives each test a store of its own with five open boxes, which start empty because GoogleTest
 * builds a new fixture object per test. Tests fill them through the helpers, which shape most
 * records with record() and put them straight into the boxes, so code under test can be handed the
 * same box references.
 */
#pragma once
// The five boxes of the application in a temporary store, with helpers that put records shaped as
// the server sends them (every field a text).

#include <boxstore/store.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <initializer_list>
#include <string>
#include <utility>

// Takes values and not only texts, so a test can also store a field of the wrong kind, such as an
// integer grade.
inline boxstore::Value record(std::initializer_list<std::pair<const char*, boxstore::Value>> f) {
    boxstore::Value::Map m;
    for (const auto& [k, v] : f) m.emplace_back(boxstore::Value(k), v);
    return boxstore::Value::map(std::move(m));
}

class FixtureBoxes : public ::testing::Test {
protected:
    // The declaration order is needed: the store is built from the folder's path and the
    // references from the store. Destruction runs backwards, so the store goes before its folder
    // is removed.
    QTemporaryDir dir;
    boxstore::Store store{dir.path().toStdString()};
    boxstore::Box& programs = store.open("programBox");
    boxstore::Box& participations = store.open("programListBox");
    boxstore::Box& teams = store.open("campusBox");
    boxstore::Box& students = store.open("studentsBox");
    boxstore::Box& rankPoint = store.open("rankPointBox");

    void program(const std::string& id, const char* section, const char* type,
                 const char* announced, const char* declared = "0") {
        programs.put(id, record({{"id", id},
                                 {"name", "Program " + id},
                                 {"section", section},
                                 {"type", type},
                                 {"resultDeclared", declared},
                                 {"resultAnnounced", announced}}));
    }
    // Keys are listed in key order, so fixtures choose them to fix the box order.
    void entry(const std::string& key, const char* programid, const char* studentid,
               const char* campusId, const char* rank, const char* grade) {
        // The campus id is stored on the participation itself and may differ from the student's
        // team.
        participations.put(key, record({{"id", key},
                                        {"programid", programid},
                                        {"studentid", studentid},
                                        {"campusId", campusId},
                                        {"rank", rank},
                                        {"grade", grade},
                                        {"codeLetter", "A"}}));
    }
    void team(const char* campusId, const char* name) {
        // Every team has the same "id", so only "campusId", also the box key, tells teams apart.
        teams.put(campusId, record({{"id", "1"}, {"campusId", campusId}, {"name", name}}));
    }
    void student(const char* id, const char* name) {
        // The team is "C1" for every student; an entry under "C2" thus shows whether code takes
        // the team from the participation or from the student.
        students.put(id, record({{"id", id}, {"name", name}, {"team", "C1"}}));
    }
    void points(std::initializer_list<std::pair<const char*, const char*>> values) {
        // Keys look like "1-aplus-ind": rank, grade, then individual or group. The value is a bare
        // text.
        for (const auto& [key, text] : values) rankPoint.put(key, boxstore::Value(text));
    }
};
