'use strict';
// The modes a program sets once at its start and leaves set (bracketed paste, the cursor keys'
// and the keypad's application modes, the cursor's shape), as its output last set them. A
// terminal that comes back fresh to a held session (another tab, another device) is given them
// again before the program's repaint, which draws the screen but not the modes: without bracketed
// paste a pasted line break would be an Enter, the rest of the paste typed into the next field.
const MODE = /\x1b(?:\[\?(1|2004)([hl])|([=>])|\[([0-6]?) q)/g;
// One less than the longest of them: a sequence cut between two writes is found whole.
const CARRY = 7;

class TerminalModes {
  constructor() {
    this.set = new Map();
    this.tail = '';
  }

  // The program's output, in order.
  observe(chunk) {
    const text = this.tail + chunk.toString('latin1');
    MODE.lastIndex = 0;
    let end = 0;
    let match;
    while ((match = MODE.exec(text)) !== null) {
      const [sequence, privateMode, , keypad] = match;
      const mode = privateMode ? `?${privateMode}` : keypad ? 'keypad' : 'cursor';
      this.set.delete(mode);
      this.set.set(mode, sequence);
      end = MODE.lastIndex;
    }
    this.tail = text.slice(Math.max(end, text.length - CARRY));
  }

  // The sequences that set every mode as it stands, in the order the program last set them.
  replay() {
    return Buffer.from([...this.set.values()].join(''), 'latin1');
  }
}

module.exports = { TerminalModes };
