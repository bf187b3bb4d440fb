// The rest of the interface: the error handler, the calls nothing implements,
// orientation, motion blocks and retained objects.
#include <cstring>
#include <string>
#include <vector>

#include "board/sim/sim.h"
#include "render/drivers.h"
#include "ri_job.h"

namespace {

// Checks how calls are reported, echoed and applied to the state of the job. keep() can be
// installed as the error handler and appends each message to the global reports, which the fixture
// empties before a test; after the test it puts the printing handler back. Tests compare reports
// or captured stderr, the state behind pG and pW, and the RIB echo. The last test renders a frame
// through the simulator and looks at its pixels.
struct Report {
    RtInt code;
    RtInt severity;
    // Holds a copy of the text, so a report does not depend on the handler's message buffer.
    std::string text;
};
// Global because the handler is a plain function and gets no pointer to the fixture.
std::vector<Report> reports;

RtVoid keep(RtInt code, RtInt severity, char* message) {
    reports.push_back({code, severity, message});
}

class Interface : public RiJob {
  protected:
    void SetUp() override {
        RiJob::SetUp();
        // The vector outlives a single test, so reports of an earlier one are dropped here.
        reports.clear();
    }
    void TearDown() override {
        // Put back before the base class tears down, so that later messages do not reach keep().
        RiErrorHandler(RiErrorPrint);
        RiJob::TearDown();
    }
    static int Objects() {
        int n = 0;
        for (LinkedList* l = LinkedList_find_first(pW->objects); l != nullptr; l = l->next)
            ++n;
        return n;
    }
    // Counts from 0 and gives null past the end: with two objects, Nth(2) is null.
    static Object* Nth(int i) {
        LinkedList* l = LinkedList_find_first(pW->objects);
        while (i-- > 0 && l != nullptr)
            l = l->next;
        return l != nullptr ? static_cast<Object*>(l->data) : nullptr;
    }
};

TEST_F(Interface, TheHandlerReceivesEveryMessageWithItsCodeAndSeverity) {
    // Installed before Begin(): the handler is accepted without a job and stays in force when one
    // starts. The echo below has no line for it.
    RiErrorHandler(keep);
    // Four faults follow in the order of the expected table: an end with no job, a nested begin, a
    // sphere outside the world and an unknown token. Begin() and RiWorldBegin() between them
    // succeed and report nothing.
    RiEnd();
    Begin();
    RiBegin(nullptr);
    RiSphere(1, -1, 1, 360, RI_NULL);
    RiWorldBegin();
    RiSphere(1, -1, 1, 360, "undeclared", nullptr, RI_NULL);
    // Stops the test on a wrong number, since the loop below indexes four reports.
    ASSERT_EQ(reports.size(), 4u);
    const Report expected[4] = {
        {RIE_NOTSTARTED, RIE_ERROR, "RiBegin() not declared previously!\n"},
        {RIE_NESTING, RIE_ERROR, "RiBegin() cannot be nested!\n"},
        {RIE_NOTPRIMS, RIE_ERROR, "RiSphere(): Invalid context!\n"},
        {RIE_BADTOKEN, RIE_ERROR, "RiSphere(): Variable \"undeclared\" not found!\n"},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(reports[i].code, expected[i].code) << i;
        EXPECT_EQ(reports[i].severity, expected[i].severity) << i;
        EXPECT_EQ(reports[i].text, expected[i].text) << i;
    }
    EXPECT_EQ(RiLastError, RIE_BADTOKEN);

    // ignoring still records the code; printing writes the text as it is
    RiErrorHandler(RiErrorIgnore);
    testing::internal::CaptureStderr();
    // The world is already open, so this is refused. RiLastError keeps the nesting code although
    // nothing is printed.
    RiWorldBegin();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(RiLastError, RIE_NESTING);
    RiErrorHandler(RiErrorPrint);
    testing::internal::CaptureStderr();
    RiWorldBegin();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "RiWorldBegin() cannot be nested!\n");
    // Handler changes inside the job are echoed, refused calls are not: WorldBegin stands only
    // once.
    EXPECT_EQ(Rib(), "WorldBegin\nErrorHandler \"ignore\"\nErrorHandler \"print\"\n");
}

TEST_F(Interface, ACallNothingImplementsSaysSoOncePerJobAndIsEchoed) {
    RiErrorHandler(keep);
    RiExposure(2, 1); // no job: refused like every call
    for (int job = 0; job < 2; ++job) {
        Begin();
        RiWorldBegin();
        // Two calls of one kind give one message but two lines in the echo. The null "Cs" value of
        // the second is left out of its line.
        RiGeometry("teapot", RI_NULL);
        RiGeometry("bunny", RI_CS, nullptr, RI_NULL);
        RiExposure(2, 1);
        EXPECT_EQ(Objects(), 0);
        EXPECT_EQ(Rib(), "WorldBegin\nGeometry \"teapot\"\nGeometry \"bunny\"\nExposure 2 1\n");
        // The next job reports both calls again, which makes 1 + 2 * 2 = 5 messages in all.
        RiEnd();
    }
    std::vector<std::string> texts;
    for (const Report& r : reports)
        texts.push_back(r.text);
    const std::vector<std::string> expected = {
        "RiBegin() not declared previously!\n", "RiGeometry(): not supported\n",
        "RiExposure(): not supported\n",        "RiGeometry(): not supported\n",
        "RiExposure(): not supported\n",
    };
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(reports.back().code, RIE_UNIMPLEMENT);
    EXPECT_EQ(reports.back().severity, RIE_WARNING);
}

TEST_F(Interface, ArchiveRecordsAreWrittenAsTheyAre) {
    Begin();
    testing::internal::CaptureStderr();
    // The format is filled in as by printf. A comment gets one # in front, a structure record two
    // and verbatim text none.
    RiArchiveRecord(RI_COMMENT, const_cast<char*>("frame %d of %s"), 3, "ten");
    RiArchiveRecord(RI_STRUCTURE, const_cast<char*>("Scene"));
    RiArchiveRecord(RI_VERBATIM, const_cast<char*>("Sphere 1 -1 1 360"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Rib(), "#frame 3 of ten\n##Scene\nSphere 1 -1 1 360\n");
}

TEST_F(Interface, ParametersOfUnimplementedCallsAreTypedAndSized) {
    Begin();
    RiDeclare("density", "varying float");
    RtFloat density[4] = {1, 2, 3, 4};
    RtFloat kd = 0.5f;
    RtString names[1] = {"a \"b\""};
    RtInt counts[2] = {3, 4};
    testing::internal::CaptureStderr();
    // "density" is varying, so it has one value per point, here 4. The second token carries its
    // own declaration and is uniform, so it has one. The undeclared token is left out without a
    // message, unlike in RiSphere().
    RiPoints(4, "density", density, "uniform float Kd", &kd, "undeclared", &kd, RI_NULL);
    // The array size in the declaration gives the count: 1 string and 2 integers. Quotes inside a
    // string are echoed escaped.
    RiAttribute("user", "string[1] label", names, "integer[2] counts", counts, RI_NULL);
    RtInt nloops[1] = {1}, nverts[1] = {3}, verts[3] = {0, 2, 1};
    RtFloat fv[3] = {7, 8, 9};
    (void)nloops;
    // One face with 3 vertices gives the facevarying parameter 3 values. The four null arrays are
    // echoed as empty brackets.
    RiSubdivisionMesh(const_cast<char*>("catmull-clark"), 1, nverts, verts, 0, nullptr, nullptr,
                      nullptr, nullptr, "facevarying float f", fv, RI_NULL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "RiPoints(): not supported\nRiAttribute(): not supported\n"
              "RiSubdivisionMesh(): not supported\n");
    EXPECT_EQ(Rib(), "Points \"density\" [ 1 2 3 4 ] \"uniform float Kd\" [ 0.5 ]\n"
                     "Attribute \"user\" \"string[1] label\" [ \"a \\\"b\\\"\" ] "
                     "\"integer[2] counts\" [ 3 4 ]\n"
                     "SubdivisionMesh \"catmull-clark\" [3] [0 2 1] [] [] [] [] "
                     "\"facevarying float f\" [ 7 8 9 ]\n");
}

TEST_F(Interface, OrientationIsAnAttribute) {
    Begin();
    EXPECT_EQ(pG->attributes->orientation, RI_OUTSIDE);
    RiAttributeBegin();
    RiOrientation(RI_LH);
    EXPECT_EQ(pG->attributes->orientation, RI_LH);
    // Reversing swaps within a pair: lh with rh, inside with outside.
    RiReverseOrientation();
    EXPECT_EQ(pG->attributes->orientation, RI_RH);
    RiOrientation("inside"); // an equal string, as a RIB reader passes
    EXPECT_EQ(pG->attributes->orientation, RI_INSIDE);
    RiReverseOrientation();
    EXPECT_EQ(pG->attributes->orientation, RI_OUTSIDE);
    testing::internal::CaptureStderr();
    RiOrientation("sideways");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "RiOrientation(): Unknown orientation \"sideways\"!\n");
    // This turns outside into inside, so the value differs from the saved one and the restoring by
    // RiAttributeEnd() can be seen.
    RiReverseOrientation();
    RiAttributeEnd();
    EXPECT_EQ(pG->attributes->orientation, RI_OUTSIDE);
    EXPECT_EQ(Rib(), "AttributeBegin\nOrientation \"lh\"\nReverseOrientation\n"
                     "Orientation \"inside\"\nReverseOrientation\nReverseOrientation\n"
                     "AttributeEnd\n");
}

TEST_F(Interface, AMotionBlockUsesItsFirstSampleAndEchoesThemAll) {
    Begin();
    RiWorldBegin();
    testing::internal::CaptureStderr();
    // Two equal blocks: the warning must come only once, while both blocks are echoed in full.
    for (int block = 0; block < 2; ++block) {
        RiMotionBegin(2, 0.0, 1.0);
        RiTranslate(1, 0, 0);
        RiTranslate(5, 0, 0);
        RiMotionEnd();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "RiMotionBegin(): only the first sample is used\n");
    // Each block applies only its first translate, 1 + 1 = 2. With all samples the sum would be
    // 12.
    EXPECT_EQ(pG->current_matrix->m[0][3], 2.0f);
    RtFloat times[2] = {0, 1};
    RiMotionBeginV(2, times);
    RiSphere(1, -1, 1, 360, RI_NULL);
    RiSphere(2, -2, 2, 360, RI_NULL);
    RiMotionEnd();
    ASSERT_EQ(Objects(), 1);
    // The second sphere is echoed but makes no object and takes no number.
    EXPECT_EQ(pW->spheres, 1);
    EXPECT_EQ(static_cast<SphereData*>(Nth(0)->data)->radius, 1.0f);
    EXPECT_EQ(Rib(), "WorldBegin\n"
                     "MotionBegin [0 1]\nTranslate 1 0 0\nTranslate 5 0 0\nMotionEnd\n"
                     "MotionBegin [0 1]\nTranslate 1 0 0\nTranslate 5 0 0\nMotionEnd\n"
                     "MotionBegin [0 1]\nSphere 1 -1 1 360\nSphere 2 -2 2 360\nMotionEnd\n");
}

TEST_F(Interface, InstancesTakeTheTransformAndAttributesCurrentAtTheInstance) {
    Begin();
    RiFrameBegin(1);
    RtObjectHandle ball = RiObjectBegin();
    RiTranslate(0, 0, 3);
    // A null value still gives "Cs" one value, echoed as 0 0 0.
    RiSphere(0.5f, -0.5f, 0.5f, 360, RI_CS, nullptr, RI_NULL);
    RiObjectEnd();
    ASSERT_NE(ball, nullptr);
    // the definition changed nothing outside it
    EXPECT_EQ(pG->current_matrix->m[2][3], 0.0f);

    testing::internal::CaptureStderr();
    // The handle is valid; it is refused because no world is open yet.
    RiObjectInstance(ball);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "RiObjectInstance(): Invalid context!\n");

    RiWorldBegin();
    const RtColor red = {1, 0, 0}, blue = {0, 0, 1};
    for (int i = 0; i < 2; ++i) {
        // The attribute block keeps the translations apart: without it the second ball would stand
        // at -2 + 2 = 0.
        RiAttributeBegin();
        RiTranslate(i == 0 ? -2.0f : 2.0f, 0, 0);
        RiColor(const_cast<float*>(i == 0 ? red : blue));
        RiObjectInstance(ball);
        RiAttributeEnd();
    }
    testing::internal::CaptureStderr();
    // An address that RiObjectBegin() did not return is refused and adds no object, so the list
    // stays at 2.
    RiObjectInstance(&reports);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "RiObjectInstance(): Invalid object handle!\n");
    ASSERT_EQ(Objects(), 2);
    // Only the instances are counted, not the sphere inside the definition.
    EXPECT_EQ(pW->spheres, 2);
    for (int i = 0; i < 2; ++i) {
        const Object* o = Nth(i);
        EXPECT_EQ(o->type, OBJECT_TYPE_SPHERE);
        EXPECT_EQ(static_cast<SphereData*>(o->data)->id, i + 1);
        // x comes from the translate at the instance, z from the one inside the definition: the
        // two transforms are combined.
        EXPECT_EQ(o->xform->m[0][3], i == 0 ? -2.0f : 2.0f);
        EXPECT_EQ(o->xform->m[2][3], 3.0f);
        EXPECT_EQ(o->attr->color[0], i == 0 ? 1.0f : 0.0f);
        // the copy has values of its own
        const Var* cs = VarListFindByName(const_cast<VarList*>(&o->vars), RI_CS);
        ASSERT_NE(cs, nullptr);
        EXPECT_EQ(cs->count, 1u);
    }
    EXPECT_NE(Nth(0)->xform, Nth(1)->xform);
    EXPECT_EQ(Rib(), "FrameBegin 1\nObjectBegin 1\nTranslate 0 0 3\nSphere 0.5 -0.5 0.5 360\n"
                     " \"Cs\" [ 0 0 0 ]\nObjectEnd\nWorldBegin\n"
                     "AttributeBegin\nTranslate -2 0 0\nColor [1 0 0]\nObjectInstance 1\n"
                     "AttributeEnd\n"
                     "AttributeBegin\nTranslate 2 0 0\nColor [0 0 1]\nObjectInstance 1\n"
                     "AttributeEnd\n");
}

// Two instances of one square, left and right of the centre, both drawn.
TEST_F(Interface, TwoInstancesDrawTwice) {
    sim::reset();
    sim::video_set_mode(64, 64, 60);
    sim::Frame shown;
    // The hook holds shown by reference, so shown has to live as long as frames can arrive.
    sim::video_set_release_hook([&shown](const sim::Frame& f) { shown = f; });
    Render_set_filled(true);
    RiBegin("/dev/null");
    RiFormat(64, 64, 1.0f);
    RiShadingRate(20.0f);
    RtObjectHandle square = RiObjectBegin();
    RiTranslate(0, 0, 5);
    // facing the camera, lit from a light in front of it
    RtPoint P[4] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
    RiPatch(RI_BILINEAR, RI_P, P, RI_NULL);
    RiObjectEnd();
    // The capture spans the whole world block to gather the statistics printed along the way.
    testing::internal::CaptureStdout();
    RiWorldBegin();
    // The transform block keeps the light's shift from reaching the squares.
    RiTransformBegin();
    RiTranslate(0.0f, 0.0f, -1.0f);
    RiLightSource("pointlight", RI_NULL);
    RiTransformEnd();
    for (float x : {-2.5f, 2.5f}) {
        RiTransformBegin();
        RiTranslate(x, 0, 0);
        RiObjectInstance(square);
        RiTransformEnd();
    }
    RiWorldEnd();
    const std::string stats = testing::internal::GetCapturedStdout();
    RiEnd();
    Render_set_filled(false);
    sim::reset();
    // at() indexes without a check, so the size must be right first.
    ASSERT_EQ(shown.words.size(), 64u * 64u);
    auto at = [&shown](uint32_t x, uint32_t y) { return shown.words[y * 64 + x]; };
    // about 4.8 pixels a unit at z = 5: the squares cover columns 15 to 25
    // and 39 to 49
    EXPECT_NE(at(20, 32), 0u);
    // A shift of 2.5 units is 2.5 * 4.8 = 12 pixels, so the centres lie at columns 32 - 12 = 20
    // and 32 + 12 = 44.
    EXPECT_NE(at(44, 32), 0u);
    // Column 32 is in the gap between the squares, column 8 to the left of both.
    EXPECT_EQ(at(32, 32), 0u);
    EXPECT_EQ(at(8, 32), 0u);
    // Each instance is numbered and timed as a patch of its own.
    EXPECT_NE(stats.find("Time statistics for patch [1]"), std::string::npos) << stats;
    EXPECT_NE(stats.find("Time statistics for patch [2]"), std::string::npos) << stats;
    EXPECT_NE(stats.find("  2 patches\n"), std::string::npos) << stats;
}

} // namespace
