// The bell: a short tone once the browser lets the page play sound (from
// the first key or touch on), until then, or where the page can have no
// sound at all, a flash of the screen's edge. A storm of bells sounds as
// one: a bell that comes within a quarter of a second of the one before it
// adds nothing, so a thousand bells cost no more than a few comparisons.
const bellToneSeconds = 0.12;
const bellFlashMs = 150;
const bellStormMs = 250;

// The page's ring(): body gets the class `flash` for a flash.
export function makeBell(body) {
  // The audio context; false once the page has found it can have none.
  let audio = null;
  const allowSound = () => {
    if (audio === null) {
      try {
        audio = window.AudioContext ? new AudioContext() : false;
      } catch {
        audio = false;
      }
    }
    if (audio && audio.state === 'suspended') audio.resume().catch(() => {});
  };
  document.addEventListener('keydown', allowSound, true);
  document.addEventListener('pointerdown', allowSound, true);

  let quietUntil = -Infinity;
  function tone() {
    try {
      const oscillator = audio.createOscillator();
      const level = audio.createGain();
      oscillator.frequency.value = 800;
      level.gain.value = 0.1;
      oscillator.connect(level).connect(audio.destination);
      oscillator.start();
      oscillator.stop(audio.currentTime + bellToneSeconds);
      return true;
    } catch {
      return false;
    }
  }
  return function ring() {
    const now = performance.now();
    const inStorm = now < quietUntil;
    quietUntil = now + bellStormMs;
    if (inStorm) return;
    if (audio && audio.state === 'running' && tone()) return;
    body.classList.add('flash');
    setTimeout(() => body.classList.remove('flash'), bellFlashMs);
  };
}
