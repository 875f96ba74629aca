// Voicemail boxes: messages with a real audio file each (a WAV written here), the summary, read marks, deletion,
// the audio served only with a valid bearer, and "voicemail.update" to the box's user at every change.
import { HttpError, ok } from './http.mjs';
import { authenticate } from './rest.mjs';

const SAMPLE_RATE = 8000;

/**
 * A mono 16-bit WAV of `seconds`: a rising and falling two-tone phrase with pauses, so that a player has
 * something to show moving. Deterministic for a given length and pitch.
 */
export function makeVoicemailWav(seconds, pitch = 440) {
  const samples = Math.max(1, Math.round(seconds * SAMPLE_RATE));
  const data = Buffer.alloc(samples * 2);
  for (let i = 0; i < samples; i += 1) {
    const t = i / SAMPLE_RATE;
    const phrase = t % 1.5; // a "word" of a second, then half a second of quiet
    let value = 0;
    if (phrase < 1) {
      const f = pitch * (1 + 0.25 * Math.sin(2 * Math.PI * 0.7 * t));
      const envelope = Math.sin(Math.PI * phrase);
      value = envelope * (0.6 * Math.sin(2 * Math.PI * f * t) + 0.25 * Math.sin(2 * Math.PI * 2 * f * t));
    }
    data.writeInt16LE(Math.round(value * 0.5 * 32767), i * 2);
  }
  const header = Buffer.alloc(44);
  header.write('RIFF', 0, 'ascii');
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVE', 8, 'ascii');
  header.write('fmt ', 12, 'ascii');
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(1, 22); // mono
  header.writeUInt32LE(SAMPLE_RATE, 24);
  header.writeUInt32LE(SAMPLE_RATE * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36, 'ascii');
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

/** The length in seconds of a PCM WAV file, read from its chunks; null when it is not one. */
export function wavDurationSeconds(buf) {
  if (buf.length < 12 || buf.toString('ascii', 0, 4) !== 'RIFF' || buf.toString('ascii', 8, 12) !== 'WAVE') return null;
  let offset = 12;
  let byteRate = 0;
  while (offset + 8 <= buf.length) {
    const id = buf.toString('ascii', offset, offset + 4);
    const size = buf.readUInt32LE(offset + 4);
    if (id === 'fmt ') byteRate = buf.readUInt32LE(offset + 16);
    if (id === 'data') return byteRate > 0 ? Math.min(size, buf.length - offset - 8) / byteRate : null;
    offset += 8 + size + (size % 2);
  }
  return null;
}

export class Voicemail {
  constructor(state, hub) {
    this.state = state;
    this.hub = hub;
    this.reset();
  }

  /** Gives each message of the state (the seed's too) its audio and the duration read from it. */
  reset() {
    this.audio = new Map();
    for (const message of this.state.voicemail) this.attachAudio(message, message.seconds ?? 5);
    this.nextId = Math.max(800, ...this.state.voicemail.map((v) => Number(v.id) + 1));
  }

  attachAudio(message, seconds) {
    const wav = makeVoicemailWav(seconds, 300 + (Number(message.id) % 7) * 40);
    this.audio.set(String(message.id), wav);
    delete message.seconds;
    message.duration = wavDurationSeconds(wav);
  }

  boxOf(user) {
    const ext = user.sip?.extension;
    return this.state.voicemail.filter((v) => v.extension === ext);
  }

  unread(ext) {
    return this.state.voicemail.filter((v) => v.extension === ext && !v.is_read).length;
  }

  announce(ext) {
    const user = this.state.users.find((u) => u.sip?.extension === ext);
    if (user) this.hub.emit({ event: 'voicemail.update', data: { new_messages: this.unread(ext) }, to: user.id });
  }

  /** A caller leaves a message in the box of `ext`. */
  leave(ext, { callerNumber = '', callerName = '', seconds = 5, urgent = false } = {}) {
    const message = {
      id: this.nextId,
      extension: ext,
      caller_name: callerName,
      caller_number: callerNumber,
      received_at: new Date(this.state.serverNow()).toISOString(),
      duration: 0,
      is_read: false,
      is_urgent: urgent,
    };
    this.nextId += 1;
    this.attachAudio(message, seconds);
    // Newest first, as the server lists a box.
    this.state.voicemail.unshift(message);
    this.announce(ext);
    return message;
  }

  find(user, id) {
    const message = this.boxOf(user).find((v) => String(v.id) === String(id));
    if (!message) throw new HttpError(404, 'NOT_FOUND', 'Voicemail not found');
    return message;
  }
}

function publicMessage({ extension: _e, ...rest }) {
  return { ...rest };
}

export function addVoicemailRoutes(rest, state, voicemail) {
  rest.add('GET', '/portal/voicemail/messages', ({ req, res }) => {
    const { user } = authenticate(state, req);
    ok(res, voicemail.boxOf(user).map(publicMessage));
  });

  rest.add('GET', '/portal/voicemail/summary', ({ req, res }) => {
    const { user } = authenticate(state, req);
    const box = voicemail.boxOf(user);
    ok(res, { unread: box.filter((v) => !v.is_read).length, total: box.length });
  });

  rest.add('PUT', '/portal/voicemail/messages/:voicemail/read', ({ req, res, params }) => {
    const { user } = authenticate(state, req);
    const message = voicemail.find(user, params.voicemail);
    if (!message.is_read) {
      message.is_read = true;
      voicemail.announce(message.extension);
    }
    ok(res, { read: true });
  });

  rest.add('DELETE', '/portal/voicemail/messages/:voicemail', ({ req, res, params }) => {
    const { user } = authenticate(state, req);
    const message = voicemail.find(user, params.voicemail);
    state.voicemail = state.voicemail.filter((v) => v !== message);
    voicemail.audio.delete(String(message.id));
    if (!message.is_read) voicemail.announce(message.extension);
    ok(res, { deleted: true });
  });

  rest.add('GET', '/portal/voicemail/messages/:voicemail/audio', ({ req, res, params }) => {
    const { user } = authenticate(state, req);
    const message = voicemail.find(user, params.voicemail);
    const wav = voicemail.audio.get(String(message.id));
    if (!wav) throw new HttpError(404, 'NOT_FOUND', 'Audio not found');
    res.statusCode = 200;
    res.setHeader('Content-Type', 'audio/wav');
    res.setHeader('Content-Length', String(wav.length));
    res.setHeader('Cache-Control', 'no-store');
    res.end(wav);
  });
}
