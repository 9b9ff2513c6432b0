#pragma once
// The audio kit: a sound system with the class names, record layouts, flag values and call
// contracts the audio subsystem was written against, over our own software mixer. Operations are
// listed in the order a program uses them: results and flags, records and callbacks, memory and
// debug set-up, the system (output, format, start, update), sounds, channels, channel groups, DSP
// units and their connections, reverbs.
//
// The mixer, in the order the tests reproduce it:
// - The output pulls the master group's head. A group is its head, the DSP units added to it
//   (each new one directly below the head) and its mix unit, which sums its child groups' heads
//   and its channels. A channel is its source, panned into the output channels, then its DSPs.
//   Units process blocks of the DSP buffer length in the output channel count; a connection
//   scales its input by its mix; a bypassed unit passes its input on uncalled; an inactive unit
//   outputs silence without pulling its inputs. No clipping anywhere.
// - A source sample is decoded at open as the stored integer / 2^(bits-1) (floats as stored).
//   The read position (a double) advances by (frequency x the group pitches) / mixer rate each
//   output frame; the value is s[i] + (s[i+1] - s[i]) x f in single precision, i the integer
//   and f the fractional part of the position; then x volume, then x the pan gain. A mono source
//   at pan p goes left x cos((p + 1) pi/4), right x sin((p + 1) pi/4); a stereo one keeps its
//   channels, left x min(1, 1 - p), right x min(1, 1 + p). Sums add the inputs in connection order
//   onto zero: input x mix.
// - A channel's volume (x its 3D gain) and pan gains are held over a block, except where they
//   differ from those its last heard block ended on: across that block, at its frame k of n, each
//   gain is from + (to - from) x float(k + 1) / n. A fresh play and a voice that was virtual start
//   on their own gains.
// - The silent output (type 2) mixes, inside update, every whole block due by the installed clock
//   since init, on the mixer thread "ZelkoAudioMixer", and waits for it; taps receive every final
//   block in order with its DSP-clock start. The device output (type 3) mixes on the device's
//   thread instead, a block each time the device asks.
// - Streams and user sounds are read on the mixer thread, ahead of the play; FMOD_NONBLOCKING
//   opens run on the loader thread "ZelkoAudioLoader" (the kernel keeps "ZelkoAudioLoade").
//
// Threads: every call comes from one main thread, except createSound (also a loading thread) and
// getUserData, getSystemObject and getInfo (also from callbacks). DSP read callbacks run on the
// mixer thread, channel end callbacks and the system callback inside update and, for a channel,
// inside stop. Parameters are copied under the kit's state lock at each block's start; changes
// of the graph and releases wait for the block in progress, so no callback runs on a released
// object. Non-finite values answer FMOD_ERR_INVALID_PARAM and change nothing.
#include <cstddef>
#include <cstdint>

namespace audiokit
{
// ---- Results ----

enum FMOD_RESULT : int
{
    FMOD_OK = 0,
    FMOD_ERR_CHANNEL_ALLOC = 10,   // no channel free
    FMOD_ERR_FILE_BAD = 19,        // the bytes contradict their format or their range
    FMOD_ERR_FILE_COULDNOTSEEK = 20,
    FMOD_ERR_FILE_EOF = 22,
    FMOD_ERR_FILE_NOTFOUND = 23,
    FMOD_ERR_FORMAT = 25,          // a format this build does not open
    FMOD_ERR_INTERNAL = 33,
    FMOD_ERR_INVALID_PARAM_RANGE = 35,
    FMOD_ERR_INVALID_HANDLE = 36,
    FMOD_ERR_INVALID_PARAM = 37,
    FMOD_ERR_MEMORY = 43,
    FMOD_ERR_NOTREADY = 54,
    FMOD_ERR_OUTPUT_INIT = 60,
    FMOD_ERR_UNSUPPORTED = 80,
};

// Our own text for every code from 0 to 95 ("No errors." for 0); "Unknown error." above.
const char* FMOD_ErrorString(FMOD_RESULT result);

// ---- Flags and numbers ----

typedef unsigned int FMOD_MODE;
constexpr FMOD_MODE FMOD_LOOP_OFF = 0x00000001;
constexpr FMOD_MODE FMOD_LOOP_NORMAL = 0x00000002;
constexpr FMOD_MODE FMOD_3D = 0x00000010;
constexpr FMOD_MODE FMOD_HARDWARE = 0x00000020;   // both mean mixing in software here
constexpr FMOD_MODE FMOD_SOFTWARE = 0x00000040;
constexpr FMOD_MODE FMOD_CREATESTREAM = 0x00000080;
constexpr FMOD_MODE FMOD_CREATESAMPLE = 0x00000100;
constexpr FMOD_MODE FMOD_CREATECOMPRESSEDSAMPLE = 0x00000200;
constexpr FMOD_MODE FMOD_OPENUSER = 0x00000400;
constexpr FMOD_MODE FMOD_OPENRAW = 0x00001000;
constexpr FMOD_MODE FMOD_ACCURATETIME = 0x00004000;
constexpr FMOD_MODE FMOD_MPEGSEARCH = 0x00008000;  // accepted and ignored
constexpr FMOD_MODE FMOD_NONBLOCKING = 0x00010000; // opens on the loader thread (getOpenState)
constexpr FMOD_MODE FMOD_IGNORETAGS = 0x02000000;  // accepted and ignored

enum FMOD_SOUND_TYPE : int
{
    FMOD_SOUND_TYPE_UNKNOWN = 0, // probe the bytes
    FMOD_SOUND_TYPE_FSB = 8,     // the sound-bank container (SoundBank.h)
    FMOD_SOUND_TYPE_IT = 10,
    FMOD_SOUND_TYPE_MOD = 12,
    FMOD_SOUND_TYPE_MPEG = 13,
    FMOD_SOUND_TYPE_OGGVORBIS = 14,
    FMOD_SOUND_TYPE_RAW = 16,
    FMOD_SOUND_TYPE_S3M = 17,
    FMOD_SOUND_TYPE_WAV = 20,
    FMOD_SOUND_TYPE_XM = 21,
};

enum FMOD_SOUND_FORMAT : int
{
    FMOD_SOUND_FORMAT_NONE = 0,
    FMOD_SOUND_FORMAT_PCM8 = 1,
    FMOD_SOUND_FORMAT_PCM16 = 2,
    FMOD_SOUND_FORMAT_PCM24 = 3,
    FMOD_SOUND_FORMAT_PCM32 = 4,
    FMOD_SOUND_FORMAT_PCMFLOAT = 5,
};

typedef unsigned int FMOD_TIMEUNIT;
constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_MS = 0x1;
constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_PCM = 0x2;
constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_PCMBYTES = 0x4;
constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_RAWBYTES = 0x8;

enum FMOD_CHANNELINDEX : int
{
    FMOD_CHANNEL_FREE = -1,
};

// Indexes of a channel's delays on the DSP clock (0 is not used).
enum FMOD_DELAYTYPE : int
{
    FMOD_DELAYTYPE_DSPCLOCK_START = 1,
    FMOD_DELAYTYPE_DSPCLOCK_END = 2,
    FMOD_DELAYTYPE_DSPCLOCK_PAUSE = 3,
};

// Output types: 0 picks the machine's audio device when the program allows it
// (System::allowDeviceOutput) and a playback device exists, else the silent output; registered
// outputs get numbers from kFirstRegisteredOutput on.
typedef int FMOD_OUTPUTTYPE;
constexpr FMOD_OUTPUTTYPE FMOD_OUTPUTTYPE_AUTODETECT = 0;
constexpr FMOD_OUTPUTTYPE FMOD_OUTPUTTYPE_NOSOUND = 2;
// The machine's audio device: its playback devices are the drivers (ids from their names), and
// the mixer runs on the device's own thread, pulled a block at a time.
constexpr FMOD_OUTPUTTYPE FMOD_OUTPUTTYPE_DEVICE = 3;
constexpr FMOD_OUTPUTTYPE kFirstRegisteredOutput = 1000;

// Speaker modes 1 to 6 mix 1, 2, 4, 5, 6 and 8 channels; mode 7 mixes stereo.
enum FMOD_SPEAKERMODE : int
{
    FMOD_SPEAKERMODE_RAW = 0,
    FMOD_SPEAKERMODE_MONO = 1,
    FMOD_SPEAKERMODE_STEREO = 2,
    FMOD_SPEAKERMODE_QUAD = 3,
    FMOD_SPEAKERMODE_SURROUND = 4,
    FMOD_SPEAKERMODE_5POINT1 = 5,
    FMOD_SPEAKERMODE_7POINT1 = 6,
    FMOD_SPEAKERMODE_STEREO_MATRIX = 7,
};
int SpeakerModeChannelCount(FMOD_SPEAKERMODE mode); // 0 for a mode out of range

enum FMOD_DSP_RESAMPLER : int
{
    FMOD_DSP_RESAMPLER_LINEAR = 1, // the only one; others are accepted and mix linearly
};

enum FMOD_DSP_TYPE : int
{
    FMOD_DSP_TYPE_UNKNOWN = 0,
    FMOD_DSP_TYPE_MIXER = 1, // a pass-through unit
};

typedef unsigned int FMOD_CAPS;
typedef unsigned int FMOD_INITFLAGS;
typedef unsigned int FMOD_DEBUGLEVEL;

enum FMOD_CHANNEL_CALLBACKTYPE : int
{
    FMOD_CHANNEL_CALLBACKTYPE_END = 0,
};

enum FMOD_SYSTEM_CALLBACKTYPE : int
{
    FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED = 0,
};

// The memory-type bits of an allocation, handed to the memory hooks.
typedef unsigned int FMOD_MEMORY_TYPE;
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_GENERAL = 0x0;
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_STREAMFILE = 0x1;
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_STREAMDECODE = 0x2;
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_SAMPLE = 0x4;
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_DSPBUFFER = 0x8;
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_ALLTYPES = 0xFFFFFFFF;

// ---- Records ----

struct FMOD_VECTOR
{
    float x, y, z;
};

struct FMOD_GUID
{
    uint32_t Data1;
    uint16_t Data2, Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(FMOD_GUID) == 16, "driver ids are 16 bytes");

// Per-channel reverb sends: stored and answered back, not rendered in this build.
struct FMOD_REVERB_CHANNELPROPERTIES
{
    int Direct;
    int Room;
    unsigned int Flags;
    void* ConnectionPoint;
};

// Environment of a reverb unit: stored, not rendered in this build.
struct FMOD_REVERB_PROPERTIES
{
    int Instance, Environment;
    float EnvDiffusion;
    int Room, RoomHF, RoomLF;
    float DecayTime, DecayHFRatio, DecayLFRatio;
    int Reflections;
    float ReflectionsDelay;
    int Reverb;
    float ReverbDelay, ModulationTime, ModulationDepth, HFReference, LFReference, Diffusion, Density;
    unsigned int Flags;
};

struct FMOD_SYSTEM;
struct FMOD_CHANNEL;
struct FMOD_SOUND;
struct FMOD_DSP;
struct FMOD_OUTPUT;

// File hooks: every file the kit opens goes through them. Results as the kit's own calls.
typedef FMOD_RESULT (*FMOD_FILE_OPENCALLBACK)(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
typedef FMOD_RESULT (*FMOD_FILE_CLOSECALLBACK)(void* handle, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_READCALLBACK)(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_SEEKCALLBACK)(void* handle, unsigned int pos, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_ASYNCREADCALLBACK)(void* info, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_ASYNCCANCELCALLBACK)(void* handle, void* userdata);

// The frames of a user sound (FMOD_OPENUSER), asked for on the mixer thread while it plays: a
// result other than FMOD_OK ends the sound.
typedef FMOD_RESULT (*FMOD_SOUND_PCMREADCALLBACK)(FMOD_SOUND* sound, void* data, unsigned int datalen);
typedef FMOD_RESULT (*FMOD_SOUND_PCMSETPOSCALLBACK)(FMOD_SOUND* sound, int subsound, unsigned int position, FMOD_TIMEUNIT postype);

// Extra facts for createSound; cbsize must be sizeof (216 bytes). fileoffset and length place the
// sound inside a larger file (length 0: to the file's end).
struct FMOD_CREATESOUNDEXINFO
{
    int cbsize;
    unsigned int length;
    unsigned int fileoffset;
    int numchannels;
    int defaultfrequency;
    FMOD_SOUND_FORMAT format;
    unsigned int decodebuffersize;
    FMOD_SOUND_TYPE suggestedsoundtype;
    FMOD_SOUND_PCMREADCALLBACK pcmreadcallback;
    FMOD_SOUND_PCMSETPOSCALLBACK pcmsetposcallback;
    FMOD_FILE_OPENCALLBACK useropen;
    FMOD_FILE_CLOSECALLBACK userclose;
    FMOD_FILE_READCALLBACK userread;
    FMOD_FILE_SEEKCALLBACK userseek;
    void* userdata;
    unsigned char reserved[128];
};
static_assert(sizeof(FMOD_CREATESOUNDEXINFO) == 216, "the extended info is 216 bytes");

// What a DSP callback receives: the unit and the plug-in's own data.
struct FMOD_DSP_STATE
{
    FMOD_DSP* instance;
    void* plugindata;
};

typedef FMOD_RESULT (*FMOD_DSP_CREATECALLBACK)(FMOD_DSP_STATE* state);
typedef FMOD_RESULT (*FMOD_DSP_RELEASECALLBACK)(FMOD_DSP_STATE* state);
typedef FMOD_RESULT (*FMOD_DSP_RESETCALLBACK)(FMOD_DSP_STATE* state);
// One block: length frames of inchannels floats in, outchannels floats out (interleaved).
typedef FMOD_RESULT (*FMOD_DSP_READCALLBACK)(FMOD_DSP_STATE* state, float* inbuffer, float* outbuffer, unsigned int length, int inchannels,
                                             int outchannels);
typedef FMOD_RESULT (*FMOD_DSP_SETPOSITIONCALLBACK)(FMOD_DSP_STATE* state, unsigned int position);
typedef FMOD_RESULT (*FMOD_DSP_SETPARAMCALLBACK)(FMOD_DSP_STATE* state, int index, float value);
typedef FMOD_RESULT (*FMOD_DSP_GETPARAMCALLBACK)(FMOD_DSP_STATE* state, int index, float* value, char* valuestr);

// One parameter of a unit (56 bytes).
struct FMOD_DSP_PARAMETERDESC
{
    float min;
    float max;
    float defaultval;
    char name[16];
    char label[16];
    const char* description;
};

// A unit the program describes; the kit copies it at createDSP. Callbacks may be null.
struct FMOD_DSP_DESCRIPTION
{
    char name[32];
    unsigned int version;
    int channels; // 0: the output's channel count
    FMOD_DSP_CREATECALLBACK create;
    FMOD_DSP_RELEASECALLBACK release;
    FMOD_DSP_RESETCALLBACK reset;
    FMOD_DSP_READCALLBACK read;
    FMOD_DSP_SETPOSITIONCALLBACK setposition;
    int numparameters;
    FMOD_DSP_PARAMETERDESC* paramdesc;
    FMOD_DSP_SETPARAMCALLBACK setparameter;
    FMOD_DSP_GETPARAMCALLBACK getparameter;
    void* userdata;
};

typedef FMOD_RESULT (*FMOD_CHANNEL_CALLBACK)(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* commanddata1, void* commanddata2);
typedef FMOD_RESULT (*FMOD_SYSTEM_CALLBACK)(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void* commanddata1, void* commanddata2);
typedef float (*FMOD_3D_ROLLOFFCALLBACK)(FMOD_CHANNEL* channel, float distance);

// Memory hooks: every allocation of the kit, 16-byte aligned, with its memory-type bits.
typedef void* (*FMOD_MEMORY_ALLOCCALLBACK)(unsigned int size, FMOD_MEMORY_TYPE type, const char* sourcestr);
typedef void* (*FMOD_MEMORY_REALLOCCALLBACK)(void* ptr, unsigned int size, FMOD_MEMORY_TYPE type, const char* sourcestr);
typedef void (*FMOD_MEMORY_FREECALLBACK)(void* ptr, FMOD_MEMORY_TYPE type, const char* sourcestr);

// ---- Outputs a program registers (extension) ----

// What an output callback receives: the output's own data and the kit's calls back.
struct FMOD_OUTPUT_STATE
{
    void* plugindata;
    // Tells the kit the list of devices changed (any thread); the system callback follows in
    // the next update.
    void (*devicelistchanged)(FMOD_OUTPUT_STATE* state);
};

// An output of the program's own: as the system output (setOutput with its number) it gives the
// drivers and receives the final blocks; created from its handle (System::createOutputTap) it is a
// tap that receives every final block of the running output. Callbacks may be null except
// getnumdrivers for a system output.
struct FMOD_OUTPUT_DESCRIPTION
{
    const char* name;
    unsigned int version;
    int polling; // accepted; blocks are pushed to the output either way
    FMOD_RESULT (*getnumdrivers)(FMOD_OUTPUT_STATE* state, int* numdrivers);
    FMOD_RESULT (*getdrivername)(FMOD_OUTPUT_STATE* state, int id, char* name, int namelen);
    FMOD_RESULT (*getdriverinfo)(FMOD_OUTPUT_STATE* state, int id, FMOD_GUID* guid, FMOD_CAPS* caps, int* rate, FMOD_SPEAKERMODE* mode);
    // Asked at init (and, for a tap, when it is created or the system inits): the mixer rate and
    // channel count; the output may set *format (float is what it gets).
    FMOD_RESULT (*init)(FMOD_OUTPUT_STATE* state, int selecteddriver, FMOD_INITFLAGS flags, int* outputrate, int outputchannels,
                        FMOD_SOUND_FORMAT* outputformat, int dspbufferlength, int dspnumbuffers, void* extradriverdata);
    FMOD_RESULT (*close)(FMOD_OUTPUT_STATE* state);
    // One final block on the mixer thread: frames x channels interleaved floats, the DSP clock at its
    // first frame.
    FMOD_RESULT (*block)(FMOD_OUTPUT_STATE* state, const float* samples, unsigned int frames, int channels, unsigned long long dspclock);
    void* userdata; // becomes the state's plugindata
};

// The clock the silent output mixes by, in seconds (the engine's time manager; tests their own).
typedef double (*FMOD_OUTPUT_CLOCK)(void* userdata);

class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection;
class Reverb;
class OutputTap;

// ---- Memory and debug ----

// Installs the memory hooks for every kit allocation whose type has a bit in memtypeflags (others
// use the heap). Only while no system exists; a pool is not supported (poolmem must be null).
FMOD_RESULT Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc, FMOD_MEMORY_REALLOCCALLBACK userrealloc,
                              FMOD_MEMORY_FREECALLBACK userfree, FMOD_MEMORY_TYPE memtypeflags);
FMOD_RESULT Debug_GetLevel(FMOD_DEBUGLEVEL* level);
FMOD_RESULT Debug_SetLevel(FMOD_DEBUGLEVEL level); // kept and answered back; nothing is printed
FMOD_RESULT System_Create(System** system);

// ---- System ----

class System
{
public:
    FMOD_RESULT release();

    // Output and driver, before init.
    FMOD_RESULT setOutput(FMOD_OUTPUTTYPE output);
    FMOD_RESULT getOutput(FMOD_OUTPUTTYPE* output);
    FMOD_RESULT getNumDrivers(int* numdrivers);
    FMOD_RESULT getDriverInfo(int id, char* name, int namelen, FMOD_GUID* guid);
    FMOD_RESULT getDriverCaps(int id, FMOD_CAPS* caps, int* controlpaneloutputrate, FMOD_SPEAKERMODE* controlpanelspeakermode);
    // Before init it chooses the driver init opens; while running it moves the output to that
    // driver, and a driver that does not open (or whose format is outside 1000 to 192000 Hz and
    // 1 to 8 channels) answers FMOD_ERR_OUTPUT_INIT with the previous one still playing.
    FMOD_RESULT setDriver(int driver);
    FMOD_RESULT getDriver(int* driver);
    // Extension: registers an output description (copied) and gives its handle, which is also its
    // output type number; creates a tap from a handle (id: the tap's number, from 1).
    FMOD_RESULT registerOutput(const FMOD_OUTPUT_DESCRIPTION* description, unsigned int* handle);
    FMOD_RESULT createOutputTap(unsigned int handle, OutputTap** tap, int* id);
    // Extension: whether output 0 may pick the machine's audio device (off by default, so that a
    // program that does not ask stays on the silent output whatever the machine has).
    FMOD_RESULT allowDeviceOutput(bool allowed);
    // Extension: the clock the silent output mixes by (null: the steady clock).
    FMOD_RESULT setOutputClock(FMOD_OUTPUT_CLOCK clock, void* userdata);

    // Format, before init.
    FMOD_RESULT setSoftwareChannels(int numsoftwarechannels);
    FMOD_RESULT setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int numoutputchannels, int maxinputchannels,
                                  FMOD_DSP_RESAMPLER resamplemethod);
    FMOD_RESULT getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels, int* maxinputchannels,
                                  FMOD_DSP_RESAMPLER* resamplemethod, int* bits);
    FMOD_RESULT setDSPBufferSize(unsigned int bufferlength, int numbuffers);
    FMOD_RESULT getDSPBufferSize(unsigned int* bufferlength, int* numbuffers);
    FMOD_RESULT setSpeakerMode(FMOD_SPEAKERMODE speakermode);
    FMOD_RESULT setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT filebuffersizetype);
    FMOD_RESULT setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose, FMOD_FILE_READCALLBACK userread,
                              FMOD_FILE_SEEKCALLBACK userseek, FMOD_FILE_ASYNCREADCALLBACK userasyncread,
                              FMOD_FILE_ASYNCCANCELCALLBACK userasynccancel, int blockalign);
    FMOD_RESULT setCallback(FMOD_SYSTEM_CALLBACK callback);
    FMOD_RESULT set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback);

    // Start, run, stop.
    FMOD_RESULT init(int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata);
    FMOD_RESULT close();
    FMOD_RESULT update();
    FMOD_RESULT getVersion(unsigned int* version);
    FMOD_RESULT set3DSettings(float dopplerscale, float distancefactor, float rolloffscale);
    FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel, const FMOD_VECTOR* forward,
                                        const FMOD_VECTOR* up);

    // Objects.
    FMOD_RESULT createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
    FMOD_RESULT createDSP(FMOD_DSP_DESCRIPTION* description, DSP** dsp);
    FMOD_RESULT createDSPByType(FMOD_DSP_TYPE type, DSP** dsp);
    FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** channelgroup);
    FMOD_RESULT createReverb(Reverb** reverb);
    FMOD_RESULT playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel);
    FMOD_RESULT playDSP(FMOD_CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel);
    FMOD_RESULT getMasterChannelGroup(ChannelGroup** channelgroup);
    FMOD_RESULT getDSPClock(unsigned int* hi, unsigned int* lo);

protected:
    System() = default;
    ~System() = default;
};

// ---- Sound ----

class Sound
{
public:
    FMOD_RESULT release();
    FMOD_RESULT getSubSound(int index, Sound** subsound);
    FMOD_RESULT getNumSubSounds(int* numsubsounds);
    FMOD_RESULT getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype);
    FMOD_RESULT getOpenState(int* openstate, unsigned int* percentbuffered, bool* starving); // 0 ready, 1 opening, 2 error
    FMOD_RESULT setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend, FMOD_TIMEUNIT loopendtype);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

protected:
    Sound() = default;
    ~Sound() = default;
};

// ---- Channel ----

class Channel
{
public:
    FMOD_RESULT stop();
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT setFrequency(float frequency);
    FMOD_RESULT getFrequency(float* frequency);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT setPosition(unsigned int position, FMOD_TIMEUNIT postype);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT setChannelGroup(ChannelGroup* channelgroup);
    FMOD_RESULT setCallback(FMOD_CHANNEL_CALLBACK callback);
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT set3DMinMaxDistance(float mindistance, float maxdistance);
    FMOD_RESULT set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume);
    FMOD_RESULT set3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT set3DSpread(float angle);
    FMOD_RESULT set3DPanLevel(float level);
    FMOD_RESULT addDSP(DSP* dsp, DSPConnection** connection);
    FMOD_RESULT isPlaying(bool* isplaying);
    FMOD_RESULT isVirtual(bool* isvirtual);
    FMOD_RESULT setMode(FMOD_MODE mode);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

protected:
    Channel() = default;
    ~Channel() = default;
};

// ---- Channel group ----

class ChannelGroup
{
public:
    FMOD_RESULT release();
    FMOD_RESULT setAudibilityFactor(float factor); // extension: voice ranking only, never the gain
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT setPitch(float pitch);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT addGroup(ChannelGroup* group); // a group that would contain itself: FMOD_ERR_INVALID_PARAM
    FMOD_RESULT getNumGroups(int* numgroups);
    FMOD_RESULT getGroup(int index, ChannelGroup** group);
    FMOD_RESULT getParentGroup(ChannelGroup** group);
    FMOD_RESULT getDSPHead(DSP** dsp);
    FMOD_RESULT addDSP(DSP* dsp, DSPConnection** connection);
    FMOD_RESULT getNumChannels(int* numchannels);
    FMOD_RESULT getChannel(int index, Channel** channel);

protected:
    ChannelGroup() = default;
    ~ChannelGroup() = default;
};

// ---- DSP units and connections ----

class DSP
{
public:
    FMOD_RESULT release();
    FMOD_RESULT getSystemObject(System** system);
    FMOD_RESULT addInput(DSP* target, DSPConnection** connection);
    FMOD_RESULT disconnectAll(bool inputs, bool outputs);
    FMOD_RESULT remove(); // out of the graph, its inputs joined to its outputs
    FMOD_RESULT getNumInputs(int* numinputs);
    FMOD_RESULT getInput(int index, DSP** input, DSPConnection** inputconnection);
    FMOD_RESULT getOutput(int index, DSP** output, DSPConnection** outputconnection);
    FMOD_RESULT setActive(bool active);
    FMOD_RESULT getActive(bool* active);
    FMOD_RESULT setBypass(bool bypass);
    FMOD_RESULT getBypass(bool* bypass);
    FMOD_RESULT setParameter(int index, float value); // checked against the description
    FMOD_RESULT getParameter(int index, float* value, char* valuestr, int valuestrlen);
    FMOD_RESULT getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

protected:
    DSP() = default;
    ~DSP() = default;
};

class DSPConnection
{
public:
    FMOD_RESULT setMix(float volume);

protected:
    DSPConnection() = default;
    ~DSPConnection() = default;
};

// Kept: a reverb stores what it is given and renders nothing in this build.
class Reverb
{
public:
    FMOD_RESULT release();
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, float mindistance, float maxdistance);
    FMOD_RESULT setProperties(const FMOD_REVERB_PROPERTIES* properties);
    FMOD_RESULT setActive(bool active);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* position, float* mindistance, float* maxdistance);
    FMOD_RESULT getProperties(FMOD_REVERB_PROPERTIES* properties);
    FMOD_RESULT getActive(bool* active);

protected:
    Reverb() = default;
    ~Reverb() = default;
};

// A registered output receiving the final blocks of the running output (extension).
class OutputTap
{
public:
    FMOD_RESULT release();

protected:
    OutputTap() = default;
    ~OutputTap() = default;
};
} // namespace audiokit
