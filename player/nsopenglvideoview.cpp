/*
 * Uploads decoded frames into OpenGL textures and draws each as one quad filling the widget.
 * Frames enter through OnPackedFrame or OnPlanarFrame: before initializeGL they wait in m_waiting
 * for paintGL to upload the newest, and afterwards UploadNow makes the context current and uploads
 * at once. Packed frames go to one RGBA texture drawn by a channel-swapping shader. Planar frames
 * go to three plane textures on units 0 to 2, drawn by the YUV shader or, when the frame carries a
 * colour table, by the lookup shader with the table's curve as a float texture on unit 3. Textures
 * and programs are made on first use and deleted together by reset, which needs the context
 * current.
 */
#include "nsopenglvideoview.h"

#include "playerlog.h"

#include <QGenericMatrix>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>

#include <atomic>
#include <vector>

using namespace VideoFrameCore;

namespace {

// Atomic so the test hook may flip it from any thread; EnsureProgram reads it on each build, so it
// only affects programs not built yet.
std::atomic<bool> g_forceShaderFailure{false};

// GLSL ES 1.00 style without a version line: valid on desktop compatibility contexts,
// where QOpenGLShader defines the precision qualifiers away, and on GLES 2.
const char *const kVertexShader = R"(
attribute vec4 vPosition;
attribute vec2 a_texCoord;
varying vec2 tc;
void main()
{
    gl_Position = vPosition;
    tc = a_texCoord;
}
)";

// Limited-range BT.601 with the same constants as YuvToRgb: luma is offset by 16/255 (0.0625) and
// scaled by 1.164, and chroma is centred on 0.5, so y = 0.0625 with u = v = 0.5 gives black.
const char *const kYuvShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 tc;
uniform sampler2D SamplerY;
uniform sampler2D SamplerU;
uniform sampler2D SamplerV;
void main()
{
    float y = texture2D(SamplerY, tc).r - 0.0625;
    float u = texture2D(SamplerU, tc).r - 0.5;
    float v = texture2D(SamplerV, tc).r - 0.5;
    gl_FragColor = vec4(1.164 * y + 1.596 * v, 1.164 * y - 0.392 * u - 0.813 * v, 1.164 * y + 2.017 * u, 1.0);
}
)";

// The packed frame is uploaded as RGBA bytes, so its B, G, R arrive as r, g, b.
const char *const kPackedShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 tc;
uniform sampler2D SamplerY;
void main()
{
    gl_FragColor = vec4(texture2D(SamplerY, tc).bgr, 1.0);
}
)";

// The movie's own R'G'B' from its matrix (chroma sited left, as the steps read it), their
// light from the curve, through HLG's display gamma, that light in BT.709's primaries,
// tone mapped for HDR, then clipped and encoded for BT.1886's display gamma of 2.4, as the
// steps encode BT.709 for the outputs (see MMC_ColourLookup). Desktop GLSL only: GLES 2
// has no float textures.
const char *const kLookupShader = R"(
varying vec2 tc;
uniform sampler2D SamplerY;
uniform sampler2D SamplerU;
uniform sampler2D SamplerV;
uniform sampler2D Curve;
uniform vec4 ToRed;
uniform vec4 ToGreen;
uniform vec4 ToBlue;
uniform mat3 ToBt709;
uniform vec2 CurvePlace;
uniform float ChromaShift;
uniform float OotfGamma;
uniform vec3 OotfWeights;
uniform float ToneScale;
float light(float value)
{
    return texture2D(Curve, vec2(value * CurvePlace.x + CurvePlace.y, 0.5)).r;
}
float hable(float x)
{
    return (x * (x * 0.15 + 0.05) + 0.004) / (x * (x * 0.15 + 0.5) + 0.06) - 0.02 / 0.3;
}
void main()
{
    vec2 chroma = tc + vec2(ChromaShift, 0.0);
    vec4 ycc = vec4(texture2D(SamplerY, tc).r, texture2D(SamplerU, chroma).r, texture2D(SamplerV, chroma).r, 1.0);
    vec3 rgb = vec3(dot(ToRed, ycc), dot(ToGreen, ycc), dot(ToBlue, ycc));
    vec3 lit = vec3(light(rgb.r), light(rgb.g), light(rgb.b));
    if (OotfGamma != 1.0) {
        vec3 scene = pow(max(lit, 0.0), vec3(1.0 / OotfGamma));
        lit = scene * pow(max(dot(OotfWeights, scene), 0.0), OotfGamma - 1.0);
    }
    vec3 shown = ToBt709 * lit;
    if (ToneScale > 0.0) {
        float largest = max(max(shown.r, shown.g), max(shown.b, 1e-6));
        shown *= hable(largest) * ToneScale / largest;
    }
    gl_FragColor = vec4(pow(clamp(shown, 0.0, 1.0), vec3(1.0 / 2.4)), 1.0);
}
)";

// Each name's index is its texture unit: EnsureProgram sets sampler i to unit i, so the order must
// match the glActiveTexture calls of the uploads and of paintGL.
const char *const kSamplers[4] = {"SamplerY", "SamplerU", "SamplerV", "Curve"};
// Must stay the index of "Curve" in kSamplers, which is how the lookup shader finds the table
// texture.
const int kTableUnit = 3;

} // namespace

NSOpenGLVideoView::NSOpenGLVideoView(QWidget *parent)
    : QOpenGLWidget(parent)
{
}

NSOpenGLVideoView::~NSOpenGLVideoView()
{
    // The base class destroys the context after this part of the object is gone.
    if (context())
        disconnect(context(), &QOpenGLContext::aboutToBeDestroyed, this, nullptr);
    // Deleting textures and programs needs this context current; the flag is false when
    // initializeGL never ran or the aboutToBeDestroyed handler has already cleaned up.
    if (m_initialized) {
        makeCurrent();
        reset();
        doneCurrent();
    }
}

void NSOpenGLVideoView::setForceShaderFailure(bool on)
{
    g_forceShaderFailure = on;
}

// Needs a current context, since it compiles the lookup shader; on GLES or without float textures
// it returns false before compiling anything, and the test program is freed on return.
bool NSOpenGLVideoView::canDrawColourLookups(QOpenGLContext &context)
{
    // One-channel float textures: desktop OpenGL 3.0, or these extensions before it.
    const bool floatTextures =
        context.format().version() >= qMakePair(3, 0)
        || (context.hasExtension("GL_ARB_texture_float") && context.hasExtension("GL_ARB_texture_rg"));
    QOpenGLShaderProgram program;
    return !context.isOpenGLES() && floatTextures
           && program.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader)
           && program.addShaderFromSourceCode(QOpenGLShader::Fragment, kLookupShader) && program.link();
}

// Only schedules a repaint; nothing here depends on the new size.
void NSOpenGLVideoView::reshape()
{
    // Qt sets the viewport before every paintGL.
    update();
}

// Caller must have the context current. The three plane textures are made together, so the first
// name alone tells whether all three exist. Zeroing m_tableSerial makes the next frame with a
// table upload it again.
void NSOpenGLVideoView::reset()
{
    if (m_packedTexture)
        glDeleteTextures(1, &m_packedTexture);
    if (m_planeTextures[0])
        glDeleteTextures(3, m_planeTextures);
    if (m_tableTexture)
        glDeleteTextures(1, &m_tableTexture);
    m_packedTexture = m_tableTexture = 0;
    m_tableSerial = 0;
    std::fill(std::begin(m_planeTextures), std::end(m_planeTextures), 0);
    delete m_yuvProgram;
    delete m_packedProgram;
    delete m_lookupProgram;
    m_yuvProgram = m_packedProgram = m_lookupProgram = nullptr;
    ClearFrame();
}

// With an empty frame size paintGL draws only black, and both NeedsRealloc checks see a size
// change, so the next frame reallocates its textures.
void NSOpenGLVideoView::ClearFrame()
{
    m_frameSize = QSize(0, 0);
    m_layout = TextureLayout();
    m_layout.width = m_layout.height = 0;
}

void NSOpenGLVideoView::initializeGL()
{
    initializeOpenGLFunctions();
    // Rows are uploaded at widths taken from the strides, which need not be a multiple of four
    // bytes; alignment 1 keeps GL from assuming padding after each row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    m_initialized = true;
    // A context replaced under the widget takes its objects along: drop the names first.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        reset();
        doneCurrent();
        m_initialized = false;
    });
}

void NSOpenGLVideoView::OnPackedFrame(const PackedFrame &frame)
{
    UploadNow(frame);
}

void NSOpenGLVideoView::OnPlanarFrame(const PlanarFrame &frame)
{
    UploadNow(frame);
}

// Only one frame waits: a newer one overwrites an older one that has not been painted.
void NSOpenGLVideoView::UploadNow(const WaitingFrame &frame)
{
    // Frames arrive before the first show: keep the newest for initializeGL/paintGL.
    if (!m_initialized) {
        m_waiting = frame;
        return;
    }
    makeCurrent();
    Upload(frame);
    doneCurrent();
}

// An empty variant (std::monostate) uploads nothing.
void NSOpenGLVideoView::Upload(const WaitingFrame &frame)
{
    if (const auto *packed = std::get_if<PackedFrame>(&frame))
        UploadPacked(*packed);
    else if (const auto *planar = std::get_if<PlanarFrame>(&frame))
        UploadPlanar(*planar);
}

void NSOpenGLVideoView::SwitchPath(bool packed)
{
    // The two paths share the sizes: a change of path must reallocate.
    if (m_packedPath != packed)
        ClearFrame();
    m_packedPath = packed;
}

// Leaves the new texture bound to the active unit. Linear filtering reads the texels next to the
// visible edge, which is why CopyPlanarFrame makes chroma padding neutral; clamping stops the far
// side of the texture from bleeding in.
GLuint NSOpenGLVideoView::MakeTexture()
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

void NSOpenGLVideoView::UploadPacked(const PackedFrame &frame)
{
    // A null frame makes paintGL show black until a real frame arrives.
    if (frame.isNull) {
        ClearFrame();
        return;
    }
    SwitchPath(true);
    if (!m_packedTexture)
        m_packedTexture = MakeTexture();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_packedTexture);
    // Example: width 1920 with stride 7680 allocates 2048 by 2048 texels, and visibleWidth becomes
    // 1920/2048 = 0.9375. The null data leaves the texture undefined, but the sub-image below
    // covers the whole frame at once.
    if (PackedNeedsRealloc(m_frameSize, m_layout, frame.width, frame.height, frame.stride)) {
        m_layout = PackedTextureLayout(frame.width, frame.height, frame.stride);
        m_frameSize = QSize(frame.width, frame.height);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_layout.width, m_layout.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    }
    // Uploads whole rows, padding included (stride/4 texels each); DrawStrip shows only the
    // visible share.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.stride / 4, frame.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    frame.pixels.constData());
}

// Returns the kept program when there is one. On failure the candidate is freed and program stays
// null, so each later call tries a fresh build; m_shaderLogged is set only here, so a view logs
// one warning at most.
bool NSOpenGLVideoView::EnsureProgram(QOpenGLShaderProgram *&program, const char *fragment)
{
    if (program)
        return true;
    auto candidate = std::make_unique<QOpenGLShaderProgram>();
    const QByteArray fragmentSource = g_forceShaderFailure ? QByteArray("not a shader") : QByteArray(fragment);
    // Bound before linking so that DrawStrip's attribute indices 0 and 1 meet these names in every
    // program.
    candidate->bindAttributeLocation("vPosition", 0);
    candidate->bindAttributeLocation("a_texCoord", 1);
    if (!candidate->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader)
        || !candidate->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource) || !candidate->link()) {
        // Black until the next frame tries again; one log line is enough.
        if (!std::exchange(m_shaderLogged, true))
            qCWarning(lcPlayer) << "video shader failed:" << candidate->log();
        return false;
    }
    candidate->bind();
    // Samplers never change, so they are set once per program; the fourth name applies only to the
    // lookup shader.
    for (int i = 0; i < 4; ++i)
        candidate->setUniformValue(kSamplers[i], i);
    candidate->release();
    program = candidate.release();
    return true;
}

namespace {

// Texture formats of a plane: bytes as luminance (also GLES 2), two-byte samples as
// 16-bit red (desktop OpenGL 3, as the lookups need anyway).
struct PlaneFormat
{
    GLint internal;
    GLenum format;
    GLenum type;
};

// Any value other than 2 is treated as one byte per sample.
PlaneFormat planeFormat(int sampleBytes)
{
    return sampleBytes == 2 ? PlaneFormat{GL_R16, GL_RED, GL_UNSIGNED_SHORT}
                            : PlaneFormat{GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE};
}

// Black in limited range until the first upload covers it; 16-bit planes hold ten bits.
template <class Sample> void AllocateSamples(QOpenGLFunctions &gl, const TextureLayout &layout)
{
    // The three plane textures must already be bound on units 0 to 2. Ten-bit values sit in 16-bit
    // samples, so the shift turns limited-range black 16 and neutral 128 into 64 and 512.
    const int shift = sizeof(Sample) == 2 ? 2 : 0;
    std::vector<Sample> fill(size_t(layout.width) * layout.height, Sample(16 << shift));
    const PlaneFormat plane = planeFormat(int(sizeof(Sample)));
    for (int i = 0; i < 3; ++i) {
        // A chroma plane has a quarter of the luma area (half width, half height of power-of-two
        // sides), so only that first quarter is refilled with neutral, and the V plane reuses it
        // unchanged.
        if (i == 1)
            std::fill(fill.begin(), fill.begin() + fill.size() / 4, Sample(128 << shift));
        const int divisor = i == 0 ? 1 : 2;
        gl.glActiveTexture(GL_TEXTURE0 + i); // each unit holds its plane's texture
        gl.glTexImage2D(GL_TEXTURE_2D, 0, plane.internal, layout.width / divisor, layout.height / divisor, 0,
                        plane.format, plane.type, fill.data());
    }
}

} // namespace

void NSOpenGLVideoView::AllocatePlanes(const PlanarFrame &frame, const int *texels)
{
    // texels are strides counted in samples, not bytes, as PlanarTextureLayout expects here.
    m_layout = PlanarTextureLayout(frame.width, frame.height, texels);
    m_frameSize = QSize(frame.width, frame.height);
    // Remembered so that a later frame of another depth reallocates in UploadPlanar.
    m_sampleBytes = frame.sampleBytes;
    for (int i = 0; i < 3; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, m_planeTextures[i]);
    }
    if (m_sampleBytes == 2)
        AllocateSamples<uint16_t>(*this, m_layout);
    else
        AllocateSamples<uint8_t>(*this, m_layout);
}

void NSOpenGLVideoView::UploadPlanar(const PlanarFrame &frame)
{
    if (frame.isNull) {
        ClearFrame();
        return;
    }
    SwitchPath(false);
    m_colours = frame.colours;
    // The program is picked by whether the frame has a table. When it cannot be built, nothing is
    // uploaded and paintGL finds no program for this path, so black shows until a later frame
    // builds it.
    if (m_colours ? !EnsureProgram(m_lookupProgram, kLookupShader) : !EnsureProgram(m_yuvProgram, kYuvShader))
        return;
    // Serials avoid uploading the curve again for each frame of one movie; reset zeroes
    // m_tableSerial to force a new upload.
    if (m_colours && m_colours->serial != m_tableSerial)
        UploadColourTable(*m_colours);
    if (!m_planeTextures[0])
        for (GLuint &texture : m_planeTextures)
            texture = MakeTexture();
    int texels[3];
    // Example: a ten-bit luma stride of 3840 bytes with sampleBytes 2 gives 1920 texels.
    for (int i = 0; i < 3; ++i)
        texels[i] = frame.strides[i] / frame.sampleBytes;
    if (frame.sampleBytes != m_sampleBytes
        || PlanarNeedsRealloc(m_frameSize, m_layout, frame.width, frame.height, texels))
        AllocatePlanes(frame, texels);
    const PlaneFormat plane = planeFormat(frame.sampleBytes);
    for (int i = 0; i < 3; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, m_planeTextures[i]);
        // Chroma rows are evenHeight/2 because CopyPlanarFrame padded luma to an even height and
        // copied that many chroma rows.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texels[i], i == 0 ? frame.evenHeight : frame.evenHeight / 2,
                        plane.format, plane.type, frame.planes[i].constData());
    }
}

void NSOpenGLVideoView::UploadColourTable(const ColourTable &table)
{
    if (!m_tableTexture)
        m_tableTexture = MakeTexture();
    glActiveTexture(GL_TEXTURE0 + kTableUnit);
    glBindTexture(GL_TEXTURE_2D, m_tableTexture);
    // A one-row R32F texture, curvePoints texels wide, which needs the float textures
    // canDrawColourLookups checks for.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, GLsizei(table.curvePoints), 1, 0, GL_RED, GL_FLOAT, table.curve);
    // Returns to unit 0, the unit the other uploads bind their first texture on.
    glActiveTexture(GL_TEXTURE0);
    m_tableSerial = table.serial;
}

void NSOpenGLVideoView::BindColourTable(QOpenGLShaderProgram *program)
{
    glActiveTexture(GL_TEXTURE0 + kTableUnit);
    glBindTexture(GL_TEXTURE_2D, m_tableTexture);
    // Three rows of four: the fourth entry of each row multiplies ycc's constant 1.0 in the shader
    // and so acts as that channel's offset.
    const float *rows = m_colours->toRgb;
    program->bind();
    program->setUniformValue("ToRed", rows[0], rows[1], rows[2], rows[3]);
    program->setUniformValue("ToGreen", rows[4], rows[5], rows[6], rows[7]);
    program->setUniformValue("ToBlue", rows[8], rows[9], rows[10], rows[11]);
    program->setUniformValue("ToBt709", QMatrix3x3(m_colours->toBt709));
    program->setUniformValue("OotfGamma", m_colours->ootfGamma);
    const float *weights = m_colours->ootfWeights;
    program->setUniformValue("OotfWeights", weights[0], weights[1], weights[2]);
    program->setUniformValue("ToneScale", m_colours->toneScale);
    // The curve's end points at the centres of the texture's end texels.
    const float points = float(m_colours->curvePoints);
    // Maps curveFrom to 0.5/points and curveTo to (points - 0.5)/points, the centres of the first
    // and last texels. Example: 256 points over 0 to 1 give scale 255/256 and offset 0.5/256;
    // values outside the range clamp to the end texels.
    const float scale = (points - 1.0f) / (points * (m_colours->curveTo - m_colours->curveFrom));
    program->setUniformValue("CurvePlace", scale, 0.5f / points - m_colours->curveFrom * scale);
    // Chroma sited with the left luma sample of its pair: a quarter of a chroma texel on.
    program->setUniformValue("ChromaShift", 0.5f / float(m_layout.width));
    program->release();
}

void NSOpenGLVideoView::paintGL()
{
    // paintGL runs with the context current, so a frame that waited for initializeGL can be
    // uploaded here.
    if (!std::holds_alternative<std::monostate>(m_waiting))
        Upload(std::exchange(m_waiting, WaitingFrame()));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!m_frameSize.isEmpty()) {
        // Only the packed program is built at draw time; the planar programs are built when a
        // planar frame is uploaded.
        if (m_packedPath && EnsureProgram(m_packedProgram, kPackedShader)) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, m_packedTexture);
            DrawStrip(m_packedProgram);
        } else if (QOpenGLShaderProgram *program = m_colours ? m_lookupProgram : m_yuvProgram;
                   !m_packedPath && program) {
            for (int i = 0; i < 3; ++i) {
                glActiveTexture(GL_TEXTURE0 + i);
                glBindTexture(GL_TEXTURE_2D, m_planeTextures[i]);
            }
            if (m_colours)
                BindColourTable(program);
            DrawStrip(program);
        }
    }
    CountPainted();
}

// Draws the bound textures across the whole viewport, taking only the visible share of each
// texture so that padding columns and rows never show.
void NSOpenGLVideoView::DrawStrip(QOpenGLShaderProgram *program)
{
    // The first line of the frame at the top.
    static const GLfloat positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const GLfloat vw = m_layout.visibleWidth;
    const GLfloat vh = m_layout.visibleHeight;
    // Texture row 0 holds the frame's first line, so v is 0 at the top vertices and vh at the
    // bottom ones, in the strip order bottom-left, bottom-right, top-left, top-right.
    const GLfloat coordinates[] = {0, vh, vw, vh, 0, 0, vw, 0};
    program->bind();
    program->enableAttributeArray(0);
    program->enableAttributeArray(1);
    program->setAttributeArray(0, GL_FLOAT, positions, 2);
    program->setAttributeArray(1, GL_FLOAT, coordinates, 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program->disableAttributeArray(0);
    program->disableAttributeArray(1);
    program->release();
    // Leaves unit 0 active, as UploadColourTable does.
    glActiveTexture(GL_TEXTURE0);
}
